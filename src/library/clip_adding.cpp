/*
 * Runs one add request at a time. add queues each request and drains the queue when nothing is
 * being added. addNow probes on a worker thread and posts each result back to the GUI thread. It
 * runs a local event loop until the thread ends, then writes what was probed. A call to add made
 * from inside that event loop only queues its files.
 */
#include "library/clip_adding.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

ClipAdding::ClipAdding(ShowDatabase& database, WriteOperation& write, QWidget* parent)
    : QWidget(parent)
    , m_database(database)
    , m_write(write)
    , m_progress(new QProgressBar(this))
    , m_adding(new QLabel(this))
    , m_cancel(new QPushButton("Cancel", this))
{
    m_progress->setObjectName("progresso");
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(8);
    m_adding->setObjectName("adding");
    m_cancel->setObjectName("btnCancelAdding");
    m_adding->hide();
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_progress, 1);
    row->addWidget(m_adding);
    row->addWidget(m_cancel);
}

void ClipAdding::abandon()
{
    m_cancelled = true;
    m_abandoned = true;
}

bool ClipAdding::add(const QStringList& files, const QString& playlist,
                     const ClipAdder::Defaults& defaults, const std::function<void()>& refresh)
{
    // Having no files, or the console closing, counts as done.
    if (files.isEmpty() || m_abandoned)
        return true;
    m_waiting.append({files, playlist, defaults, refresh});
    if (m_busy)
        return false;
    // Each addNow runs the event loop, so further add calls can append to m_waiting while this
    // loop drains it. Abandoning ends the loop and drops the rest.
    while (!m_waiting.isEmpty() && !m_abandoned)
        addNow(m_waiting.takeFirst());
    m_waiting.clear();
    return true;
}

void ClipAdding::addNow(const Waiting& next)
{
    const auto& [files, playlist, defaults, refresh] = next;
    m_busy = true;
    // This flag is reset for each request, so Cancel stops only the request that was running when
    // it was pressed.
    m_cancelled = false;
    const int total = int(files.size());
    m_progress->setRange(0, total);
    m_progress->setValue(0);
    m_adding->setText(QStringLiteral("Adding 1 of %1").arg(total));
    m_adding->show();
    m_cancel->show();

    QList<ClipAdder::Probed> probed;
    QEventLoop waiting;
    std::unique_ptr<QThread> prober(QThread::create([&] {
        for (const QString& file : files) {
            // Checked before each file, so Cancel takes effect once the file being probed is done;
            // the files probed so far are still written.
            if (m_cancelled)
                break;
            ClipAdder::Probed clip = ClipAdder::probe(file);
            // Queued to this object, so probed and the widgets are touched only on the GUI thread;
            // the result is copied into the call.
            QMetaObject::invokeMethod(this, [&, clip] {
                probed.append(clip);
                m_progress->setValue(int(probed.size()));
                // Shows the next file, capped at the total: with 3 files it reads "Adding 3 of 3"
                // after the third.
                m_adding->setText(QStringLiteral("Adding %1 of %2")
                                      .arg(std::min(int(probed.size()) + 1, total))
                                      .arg(total));
            });
        }
    }));
    connect(prober.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    prober->start();
    waiting.exec();
    prober->wait();
    QCoreApplication::sendPostedEvents(this); // the last files' results
    m_adding->hide();
    m_cancel->hide();

    ClipAdder::Result result;
    if (!m_abandoned)
        result = ClipAdder(m_database, m_write).write(probed, playlist, defaults, refresh);
    m_progress->setValue(0);
    m_busy = false;
    if (!result.skipped.isEmpty())
        QMessageBox::warning(
            window(), QCoreApplication::applicationName(),
            QStringLiteral("These files were not added:\n%1").arg(result.skipped.join('\n')));
}
