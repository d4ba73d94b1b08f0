#include "data/show_watch.h"

#include "data/database_error.h"
#include "data/database_file.h"
#include "data/show_database.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QThread>
#include <QTimer>

namespace {
QAtomicInt watches;

// Lives on the watching thread: its connection is made, used and removed there.
class Watcher : public QObject {
    Q_OBJECT
public:
    explicit Watcher(const QString& databaseName)
        : m_connectionName(QStringLiteral("watch#%1").arg(watches.fetchAndAddRelaxed(1)))
        , m_databaseName(databaseName)
    {
    }
    ~Watcher() override
    {
        {
            QSqlDatabase connection = QSqlDatabase::database(m_connectionName, false);
            connection.close();
        }
        QSqlDatabase::removeDatabase(m_connectionName);
    }

public slots:
    void begin()
    {
        QSqlDatabase connection = addShowConnection(m_connectionName);
        connection.setDatabaseName(m_databaseName);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &Watcher::read);
        timer->start(ShowWatch::IntervalMs);
    }

private:
    void read()
    {
        QSqlDatabase connection = QSqlDatabase::database(m_connectionName, false);
        try {
            if (!connection.isOpen() && !connection.open())
                throw DatabaseError(connection.lastError());
            const QByteArray mark = ShowDatabase::changeMark(connection);
            if (mark != m_last) {
                m_last = mark;
                emit markRead(mark);
            }
        } catch (const DatabaseError&) {
            // The next reading connects again; the console says nothing until an operation
            // of the operator fails.
            connection.close();
            m_last.clear();
        }
    }

signals:
    void markRead(const QByteArray& mark);

private:
    QString m_connectionName;
    QString m_databaseName;
    QByteArray m_last;
};
} // namespace

ShowWatch::ShowWatch(QObject* parent)
    : QObject(parent)
{
}

ShowWatch::~ShowWatch()
{
    stop();
}

void ShowWatch::start(const QString& databaseName)
{
    stop();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("show watch"));
    auto* watcher = new Watcher(databaseName);
    watcher->moveToThread(m_thread);
    // Queued, and gone with this object: a watcher let go never reaches it.
    connect(watcher, &Watcher::markRead, this, &ShowWatch::markRead, Qt::QueuedConnection);
    connect(m_thread, &QThread::started, watcher, &Watcher::begin);
    connect(m_thread, &QThread::finished, watcher, &QObject::deleteLater);
    m_thread->start(QThread::LowPriority);
}

void ShowWatch::stop()
{
    if (!m_thread)
        return;
    m_thread->quit();
    // A reading waits for a server that does not answer at most as long as its network
    // allows; the console does not wait for it to end. The thread then ends on its own and
    // is let go.
    if (m_thread->wait(3000))
        delete m_thread;
    else
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread = nullptr;
}

#include "show_watch.moc"
