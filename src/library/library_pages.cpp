/*
 * Builds the library's tab widget: clip, connection and action grids over the show database's
 * datasets, each with a pop-up menu built from a fixed entry list. On its tab, the action grid
 * sits beside a column of buttons. The wire methods connect those buttons and entries, and some
 * main-menu entries, to the command objects, and they are called after construction. They look
 * entries and buttons up by the names used here, so a caption or object name changed on one side
 * must change on the other.
 */
#include "library/library_pages.h"

#include "automation/action_commands.h"
#include "automation/connection_commands.h"
#include "data/show_database.h"
#include "ui/control_mapper.h"
#include "ui/dataset_grid.h"
#include "ui/menu_tree.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using E = MenuEntry;
// These paths are the ones ClipCommands::wireMenus and ClipFiles::wireMenus ask for, such as "End
// action/Loop" and "Convert/3s video loop". The Ctrl+1 to Ctrl+4 keys work from the grid through
// attachPopup.
const QList<MenuEntry> clipMenuEntries = {
    {"Move up"},
    {"Move down"},
    {"-", "", E::Separator},
    {"Add clips"},
    {"Make duplicated"},
    {"Make duplicated without filters"},
    {"Delete clip"},
    {"Rename"},
    {"Relink clip file"},
    {"-", "", E::Separator},
    {"Autoload stage/Active"},
    {"Autoload stage/Remove"},
    {"End action/Last frame", "Ctrl+1"},
    {"End action/Loop", "Ctrl+2"},
    {"End action/Black", "Ctrl+3"},
    {"End action/Next clip", "Ctrl+4"},
    {"Set aspect ratio/Original"},
    {"Set aspect ratio/Fit"},
    {"Set aspect ratio/4:3"},
    {"Set aspect ratio/16:9"},
    {"Set aspect ratio/1.85:1"},
    {"Set aspect ratio/2.35:1"},
    {"Convert/3s video loop"},
    {"Convert/5s video loop"},
    {"Convert/10s video loop"},
    {"Reset all filters"},
    {"-", "", E::Separator},
    {"Change playlist"},
};

// Entry names that wireConnections looks up in this menu.
const QList<MenuEntry> connectionMenuEntries = {
    {"Create a connection"}, {"Edit connection"},     {"Delete connection"},
    {"Test connection"},     {"-", "", E::Separator}, {"Vnc connect"},
};

// Entry names that wireActions and wireMappers look up; most of these commands also have a button
// on the actions page.
const QList<MenuEntry> actionMenuEntries = {
    {"Add action"},        {"Edit action"},        {"Delete action"},       {"-", "", E::Separator},
    {"Set MIDI control"},  {"Set DMX control"},    {"-", "", E::Separator}, {"Set as start action"},
    {"Set as end action"}, {"Clear start action"}, {"Clear end action"},
};

MenuTree* popup(const char* name, const QList<MenuEntry>& entries, QWidget* parent)
{
    // The QMenu takes the grid as parent and the given object name; MenuTree fills it from the
    // entries.
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::fromLatin1(name));
    return new MenuTree(menu, entries);
}
} // namespace

void attachPopup(QWidget* grid, MenuTree* menu)
{
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position arrives in the grid's coordinates, and popup takes screen coordinates.
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, menu](QPoint at) { menu->menu({})->popup(grid->mapToGlobal(at)); });
    // A pop-up menu belongs to no window until it opens: its keys work through the grid, on
    // the row under the grid's cursor, as the menu shows them.
    for (const QString& path : menu->paths()) {
        QAction* action = menu->action(path);
        // Only entries that have a key are added, such as the four end actions of the clip menu.
        if (!action->shortcut().isEmpty())
            grid->addAction(action);
    }
}

LibraryPages::LibraryPages(ShowDatabase& database, QWidget* parent)
    : QTabWidget(parent)
{
    setObjectName("pagina2");
    // Each column pairs a caption with a field of database.playlist and a width.
    m_clips = new DatasetGrid("elencoClip", database.playlist,
                              {{" ", "frame", 46, true}, // room for the 45-pixel thumbnail
                               {"Title", "titolo", 200},
                               {"Duration", "t1", 100},
                               {"Type", "tipo", 130},
                               {"Resolution", "risoluzione", 80},
                               {"A/Ratio", "aspectratio", 70},
                               {"End action", "status", 100},
                               {"Linked", "t2", 80}},
                              this);
    m_clips->setRowHeight(30);
    // Each menu is built after its grid, which is both the menu's parent and the widget
    // attachPopup works on.
    m_clipMenu = popup("mPlaylist", clipMenuEntries, m_clips);
    attachPopup(m_clips, m_clipMenu);

    m_connections = new DatasetGrid("ElencoConn", database.dbConn,
                                    {{"ID", "id", 40},
                                     {"NAME", "nome", 160},
                                     {"TYPE", "tiponome", 90},
                                     {"IP ADDRESS", "host", 110},
                                     {"PORT", "port", 60},
                                     {"URL", "url", 200},
                                     {"USERNAME", "username", 100}},
                                    this);
    m_connections->setRowHeight(30);
    m_connectionMenu = popup("mConn", connectionMenuEntries, m_connections);
    attachPopup(m_connections, m_connectionMenu);

    m_actions = new DatasetGrid("elencoAction", database.dbAzioni,
                                {{"ID", "id", 50}, {"NAME", "nome", 220}}, this);
    m_actionMenu = popup("mAction", actionMenuEntries, m_actions);
    attachPopup(m_actions, m_actionMenu);

    addTab(m_clips, "LIBRARY");
    addTab(m_connections, "CONNECTIONS");
    // The actions grid appears inside the page built here rather than as a tab of its own.
    addTab(buildActionsPage(), "ACTIONS");
}

void LibraryPages::wireActions(ActionCommands& actions, const std::function<void()>& runCurrent)
{
    // Both helpers take a name: the object name of a button made by buildActionsPage, or an entry
    // path of the action menu.
    const auto onClick = [this](const char* button, auto handler) {
        connect(actionButton(QString::fromLatin1(button)), &QPushButton::clicked, this, handler);
    };
    const auto onEntry = [this](const char* entry, auto handler) {
        connect(m_actionMenu->action(QString::fromLatin1(entry)), &QAction::triggered, this,
                handler);
    };
    ActionCommands* commands = &actions;
    onClick("btnAddAction", [commands] { commands->add(); });
    onClick("btnEditAction", [commands] { commands->edit(); });
    onClick("btnDeleteAction", [commands] { commands->remove(); });
    // The MAKE ACTION button and activating a row of the grid both run runCurrent.
    onClick("btnMakeAction", runCurrent);
    onEntry("Add action", [commands] { commands->add(); });
    onEntry("Edit action", [commands] { commands->edit(); });
    onEntry("Delete action", [commands] { commands->remove(); });
    using ClipAction = ActionStore::ClipAction;
    // Each row gives one button and one menu entry the same handler: set true stores the clip's
    // start or end action, false clears it.
    const std::tuple<const char*, const char*, ClipAction, bool> clipActions[] = {
        {"btnSetStartAction", "Set as start action", ClipAction::Start, true},
        {"btnSetEndAction", "Set as end action", ClipAction::End, true},
        {"btnClearStartAction", "Clear start action", ClipAction::Start, false},
        {"btnClearEndAction", "Clear end action", ClipAction::End, false}};
    for (const auto& [button, entry, which, set] : clipActions) {
        const auto apply = [commands, which, set] {
            set ? commands->setClipAction(which) : commands->clearClipAction(which);
        };
        onClick(button, apply);
        onEntry(entry, apply);
    }
    connect(m_actions, &DatasetGrid::rowActivated, this, runCurrent);
}

void LibraryPages::wireConnections(ConnectionCommands& connections, MenuTree& mainMenu)
{
    // "Create a connection" is reachable from both the pop-up and the main menu. The connections
    // object is the receiver, so the connections end with it.
    const std::pair<QAction*, void (ConnectionCommands::*)()> entries[] = {
        {m_connectionMenu->action("Create a connection"), &ConnectionCommands::create},
        {mainMenu.action("Communications/Create a connection"), &ConnectionCommands::create},
        {m_connectionMenu->action("Edit connection"), &ConnectionCommands::edit},
        {m_connectionMenu->action("Delete connection"), &ConnectionCommands::remove},
        {m_connectionMenu->action("Test connection"), &ConnectionCommands::test},
        {m_connectionMenu->action("Vnc connect"), &ConnectionCommands::vncConnect},
        {mainMenu.action("File/Set vnc viewer"), &ConnectionCommands::setViewer}};
    for (const auto& [entry, command] : entries)
        connect(entry, &QAction::triggered, &connections, command);
}

void LibraryPages::wireMappers(ControlMapper* midi, ControlMapper* dmx, MenuTree& mainMenu,
                               const ReadDataset& actions)
{
    const std::tuple<ControlMapper*, const char*, const char*, const char*> mappers[] = {
        {midi, "Communications/Midi Mapper", "Set MIDI control", "btnGetMidiAction"},
        {dmx, "Communications/DMX Mapper", "Set DMX control", "btnGetDmxAction"}};
    for (const auto& [mapper, opening, entry, button] : mappers) {
        // A missing mapper leaves its main-menu entry, pop-up entry and button unconnected.
        if (!mapper)
            continue;
        connect(mainMenu.action(QString::fromLatin1(opening)), &QAction::triggered, mapper,
                &ControlMapper::open);
        // Uses the action row that is current when clicked, and maps nothing when there are no
        // actions. actions is captured by reference, so it must outlive these connections.
        const auto mapAction = [mapper, &actions] {
            if (!actions.isEmpty())
                mapper->mapAction(int(actions.integer("id")), actions.text("nome"));
        };
        connect(m_actionMenu->action(QString::fromLatin1(entry)), &QAction::triggered, mapper,
                mapAction);
        connect(actionButton(QString::fromLatin1(button)), &QPushButton::clicked, mapper,
                mapAction);
    }
}

QWidget* LibraryPages::buildActionsPage()
{
    auto* page = new QWidget(this);
    page->setObjectName("pagAction");
    // Buttons fill a two-column grid in this order. Index 3 lands at row 1, column 1, and the ten
    // buttons take rows 0 to 4.
    const char* buttons[][2] = {{"btnAddAction", "ADD"},
                                {"btnEditAction", "EDIT"},
                                {"btnDeleteAction", "DELETE"},
                                {"btnGetDmxAction", "SET DMX CTRL"},
                                {"btnGetMidiAction", "SET MIDI CTRL"},
                                {"btnMakeAction", "MAKE ACTION"},
                                {"btnSetStartAction", "SET START ACTION"},
                                {"btnSetEndAction", "SET END ACTION"},
                                {"btnClearStartAction", "CLEAR START ACTION"},
                                {"btnClearEndAction", "CLEAR END ACTION"}};
    auto* column = new QGridLayout;
    int index = 0;
    for (const auto& [name, caption] : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(caption), page);
        button->setObjectName(QString::fromLatin1(name));
        // Kept under their object names, the names that wireActions and wireMappers pass to
        // actionButton.
        m_actionButtons.insert(button->objectName(), button);
        column->addWidget(button, index / 2, index % 2);
        ++index;
    }
    // An empty stretching row under the buttons (row 5 for ten buttons) keeps them at the top.
    column->setRowStretch(index / 2, 1);
    auto* layout = new QHBoxLayout(page);
    // The actions grid made in the constructor moves into this page, to the left of the buttons,
    // and takes the spare width.
    layout->addWidget(m_actions, 1);
    layout->addLayout(column);
    return page;
}
