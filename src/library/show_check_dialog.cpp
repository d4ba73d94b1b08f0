/*
 * Shows the pre-show check. The script, map, stage and sound checks run at once in the
 * constructor, ClipCheck checks the clip files on worker threads, and ConnectionTrial tries every
 * connection. Each answer calls showProblemsWhenDone(). It does nothing until the clips have
 * finished and every connection has answered, then appends the connection problems and the clip
 * problems and fills the table. Cancel stops the clip check and rejects the dialog; after the
 * check ends, the button is captioned Close.
 */
#include "library/show_check_dialog.h"

#include "automation/connection_store.h"
#include "ui/named_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// The three checks that work from ShowContents alone run here, so their problems lead the list in
// this order.
ShowCheckDialog::ShowCheckDialog(const ShowContents& show, QWidget* parent)
    : QDialog(parent)
    , m_trial(new ConnectionTrial(this))
    , m_problems(checkScriptsAndMaps(show) + checkStageWindows(show) + checkSoundOutputs(show))
{
    setObjectName("showCheck");
    setWindowTitle("Check show");
    m_state = namedLabel("lblCheckState", {}, this);
    m_table = named<QTableWidget>("gridProblems", this);
    m_table->setColumnCount(3);
    m_table->setHorizontalHeaderLabels({"What", "Where", "Why"});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The table and Copy stay hidden until showProblemsWhenDone has the whole list.
    m_table->hide();
    m_cancel = named<QPushButton>("btnCancelCheck", this);
    m_cancel->setText("Cancel");
    m_copy = named<QPushButton>("btnCopyProblems", this);
    m_copy->setText("Copy");
    m_copy->hide();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_copy);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_state);
    layout->addWidget(m_table, 1);
    layout->addStretch(); // keeps the state at the top while there is no table
    layout->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_clips.cancel();
        reject();
    });
    connect(m_copy, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(text()); });
    connect(&m_clips, &ClipCheck::progress, this, [this](int checked, int total) {
        m_state->setText(QStringLiteral("Checked %1 of %2 clips").arg(checked).arg(total));
    });
    // ClipCheck does not emit finished() after a cancel, so a cancelled check never builds the
    // table.
    connect(&m_clips, &ClipCheck::finished, this, [this](const QList<ShowProblem>& found) {
        m_clipProblems = found;
        m_clipsChecked = true;
        showProblemsWhenDone();
    });
    m_state->setText(QStringLiteral("Checked 0 of %1 clips").arg(show.clips.size()));
    resize(900, 500);
    // Connections are started before the clips; a connection with an invalid type counts as tried
    // inside this call.
    tryConnections(show.connections);
    m_clips.start(show.clips);
}

void ShowCheckDialog::tryConnections(const QList<ShowContents::Connection>& connections)
{
    // One slot for each connection, filled by index, so the problems keep the connections' order
    // however the answers arrive.
    m_connectionProblems.resize(connections.size());
    for (int i = 0; i < connections.size(); ++i) {
        const ShowContents::Connection& connection = connections.at(i);
        // Captures i and a copy of the connection, so the callback stays valid when it runs later
        // from ConnectionTrial, after this loop has ended.
        const auto tried = [this, i, connection](bool ok, const QString& why) {
            if (!ok)
                m_connectionProblems[i] = ShowProblem{
                    "connection",
                    QStringLiteral("%1 (%2)").arg(connection.name).arg(connection.row.id),
                    why.isEmpty() ? QStringLiteral("it does not answer") : why};
            ++m_connectionsTried;
            showProblemsWhenDone();
        };
        // A type outside TypeNames' range, such as -1 or the count of names, is reported without
        // trying.
        if (connection.row.tipo < 0 || connection.row.tipo >= ConnectionStore::TypeNames.size())
            tried(false, "it has no type");
        else
            m_trial->start(connection.row, tried);
    }
}

void ShowCheckDialog::showProblemsWhenDone()
{
    if (!m_clipsChecked)
        return;
    // Once the clips are done, the label switches to the connections still awaited, such as "Tried
    // 2 of 5 connections", and each answer updates it.
    if (m_connectionsTried < m_connectionProblems.size()) {
        m_state->setText(QStringLiteral("Tried %1 of %2 connections")
                             .arg(m_connectionsTried)
                             .arg(m_connectionProblems.size()));
        return;
    }
    for (const std::optional<ShowProblem>& problem : m_connectionProblems) // in the list's order
        if (problem)
            m_problems.append(*problem);
    // Clip problems go last, after the connection problems.
    m_problems += m_clipProblems;
    m_cancel->setText("Close");
    if (m_problems.isEmpty()) {
        m_state->setText("No problems found");
        return;
    }
    m_state->setText(m_problems.size() == 1
                         ? QStringLiteral("1 problem found")
                         : QStringLiteral("%1 problems found").arg(m_problems.size()));
    // Rows are filled before sorting is switched on; with sorting on, setItem could move a row
    // while it is being filled.
    m_table->setRowCount(int(m_problems.size()));
    for (int row = 0; row < m_problems.size(); ++row) {
        const ShowProblem& p = m_problems.at(row);
        m_table->setItem(row, 0, new QTableWidgetItem(p.what));
        m_table->setItem(row, 1, new QTableWidgetItem(p.where));
        m_table->setItem(row, 2, new QTableWidgetItem(p.why));
    }
    m_table->setSortingEnabled(true);
    m_table->resizeColumnsToContents();
    m_table->show();
    m_copy->show();
}

// Reads the table rather than m_problems, so the copied lines follow the order the user sorted by.
// Before the check ends the table has no rows, and only the header line comes back.
QString ShowCheckDialog::text() const
{
    QStringList lines{"What\tWhere\tWhy"};
    for (int row = 0; row < m_table->rowCount(); ++row)
        lines.append(QStringList{m_table->item(row, 0)->text(), m_table->item(row, 1)->text(),
                                 m_table->item(row, 2)->text()}
                         .join('\t'));
    return lines.join('\n');
}
