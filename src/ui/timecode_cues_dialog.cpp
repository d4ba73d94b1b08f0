/*
 * Lists the stored timecode cues in an editable three-column grid and changes them through
 * TimecodeStore. ADD CUE, LEARN and DELETE each call the store and reload the grid when it reports
 * success. Editing a TIMECODE cell stores the label the hooks make of the typed text. The hooks
 * supply the chosen action and its name, the incoming timecode, the parsing of labels and the
 * error box. m_filling is set while reload fills the grid, so its own cell changes are not taken
 * as edits.
 */
#include "ui/timecode_cues_dialog.h"

#include "data/database_error.h"
#include "ui/named_widgets.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TimecodeCuesDialog::TimecodeCuesDialog(TimecodeStore& store, Hooks hooks, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_hooks(std::move(hooks))
    , m_grid(named<QTableWidget>("gridCues", this))
{
    setObjectName("timecodeCues");
    setWindowTitle("Timecode Cues");
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({"ID", "TIMECODE", "ACTION"});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QTableWidget::cellChanged, this, &TimecodeCuesDialog::edited);
    auto* buttons = new QHBoxLayout;
    const struct {
        const char* name;
        const char* caption;
        void (TimecodeCuesDialog::*run)();
    } actions[] = {{"btnAddCue", "ADD CUE", &TimecodeCuesDialog::addCue},
                   {"btnLearn", "LEARN", &TimecodeCuesDialog::learn},
                   {"btnDelete", "DELETE", &TimecodeCuesDialog::remove},
                   {"btnExit", "EXIT", nullptr}};
    // EXIT has no handler of its own; it just closes the dialog.
    for (const auto& action : actions) {
        QPushButton* button = namedButton(action.name, action.caption, this);
        if (action.run)
            connect(button, &QPushButton::clicked, this, action.run);
        else
            connect(button, &QPushButton::clicked, this, &QDialog::close);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(480, 400);
}

void TimecodeCuesDialog::reload()
{
    // The chosen cue is remembered by id before the grid is refilled, and it is selected again if
    // it is still stored.
    const std::optional<int> chosen = chosenCue();
    QList<TimecodeStore::Cue> cues;
    try {
        cues = m_store.cues();
    } catch (const DatabaseError& error) {
        m_hooks.showError(QStringLiteral("The timecode cues cannot be read: %1").arg(error.what()));
    }
    m_filling = true;
    m_grid->setRowCount(int(cues.size()));
    for (int row = 0; row < cues.size(); ++row) {
        const TimecodeStore::Cue& cue = cues.at(row);
        auto* id = new QTableWidgetItem(QString::number(cue.id));
        // Only the TIMECODE column stays editable; ID and ACTION are read-only.
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        auto* action = new QTableWidgetItem(
            QStringLiteral("%1 %2").arg(cue.action).arg(m_hooks.actionName(cue.action)));
        action->setFlags(action->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(row, 0, id);
        m_grid->setItem(row, 1, new QTableWidgetItem(cue.timecode));
        m_grid->setItem(row, 2, action);
        if (chosen == cue.id)
            m_grid->selectRow(row);
    }
    m_filling = false;
}

std::optional<int> TimecodeCuesDialog::chosenCue() const
{
    const int row = m_grid->currentRow();
    // No current row, or a row without an ID item, means no cue is chosen.
    if (row < 0 || !m_grid->item(row, 0))
        return std::nullopt;
    return m_grid->item(row, 0)->text().toInt();
}

void TimecodeCuesDialog::addCue()
{
    const std::optional<int> action = m_hooks.currentAction();
    if (!action) {
        m_hooks.showError("Choose the action the cue runs in the ACTIONS list first.");
        return;
    }
    const QString incoming = m_hooks.incoming();
    // Without an incoming timecode, the cue starts at the label the hooks make of 00:00:00:00.
    // After a successful add, the grid is reloaded and its last row selected.
    if (m_store.addCue(incoming.isEmpty() ? *m_hooks.label("00:00:00:00") : incoming, *action)) {
        reload();
        m_grid->selectRow(m_grid->rowCount() - 1);
    }
}

void TimecodeCuesDialog::learn()
{
    // Nothing happens without a chosen cue; with one chosen, an empty incoming timecode is
    // reported as an error.
    const std::optional<int> cue = chosenCue();
    const QString incoming = m_hooks.incoming();
    if (!cue)
        return;
    if (incoming.isEmpty()) {
        m_hooks.showError("No timecode comes in to learn from.");
        return;
    }
    if (m_store.setCueTimecode(*cue, incoming))
        reload();
}

void TimecodeCuesDialog::remove()
{
    // No confirmation is asked; the grid reloads only when the store reports the cue removed.
    if (const std::optional<int> cue = chosenCue(); cue && m_store.removeCue(*cue))
        reload();
}

void TimecodeCuesDialog::edited(int row, int column)
{
    // Only the operator's edits of the TIMECODE column count. reload's own setItem calls arrive
    // with m_filling set.
    if (m_filling || column != 1)
        return;
    const int id = m_grid->item(row, 0)->text().toInt();
    const QString typed = m_grid->item(row, 1)->text();
    // The hooks turn the typed text into a label. If they give none, the text is not a timecode
    // and nothing is stored.
    const std::optional<QString> label = m_hooks.label(typed);
    if (!label)
        m_hooks.showError(
            QStringLiteral("\"%1\" is not a timecode (as in 01:00:00:00).").arg(typed));
    else
        m_store.setCueTimecode(id, *label);
    // Queued, so the grid is refilled after the cellChanged signal has returned rather than while
    // the edited item is still being handled. The refill shows the stored timecode again whether
    // or not the edit was taken.
    QMetaObject::invokeMethod(this, &TimecodeCuesDialog::reload, Qt::QueuedConnection);
}
