#pragma once

#include <QHash>
#include <QTabWidget>
#include <functional>

class ActionCommands;
class ConnectionCommands;
class ControlMapper;
class DatasetGrid;
class MenuTree;
class QPushButton;
class ReadDataset;
class ShowDatabase;

// The lower-left pages: "LIBRARY" (the clips of the current playlist), "CONNECTIONS" and
// "ACTIONS", each grid with its pop-up menu.
class LibraryPages : public QTabWidget {
    Q_OBJECT
public:
    LibraryPages(ShowDatabase& database, QWidget* parent = nullptr);

    DatasetGrid* clipGrid() const { return m_clips; }
    DatasetGrid* connectionGrid() const { return m_connections; }
    DatasetGrid* actionGrid() const { return m_actions; }
    MenuTree* clipMenu() const { return m_clipMenu; }
    MenuTree* connectionMenu() const { return m_connectionMenu; }
    MenuTree* actionMenu() const { return m_actionMenu; }
    // Wires the "ACTIONS" page's buttons and menu to the action commands; "MAKE ACTION" and a
    // double click on an action run `runCurrent`.
    void wireActions(ActionCommands& actions, const std::function<void()>& runCurrent);
    // Wires the connection menu and the main menu's connection entries to the commands.
    void wireConnections(ConnectionCommands& connections, MenuTree& mainMenu);
    // Wires the mappers' main menu entries ("Midi Mapper", "DMX Mapper") and the "ACTIONS"
    // page's "Set MIDI control" / "Set DMX control" entries and buttons, which map the current
    // action of `actions` while its mapper shows. A null mapper stays unwired.
    void wireMappers(ControlMapper* midi, ControlMapper* dmx, MenuTree& mainMenu,
                     const ReadDataset& actions);
    // A button of the "ACTIONS" page by its name ("btnAddAction" ...).
    QPushButton* actionButton(const QString& name) const { return m_actionButtons.value(name); }

private:
    QWidget* buildActionsPage();

    DatasetGrid* m_clips;
    DatasetGrid* m_connections;
    DatasetGrid* m_actions;
    MenuTree* m_clipMenu;
    MenuTree* m_connectionMenu;
    MenuTree* m_actionMenu;
    QHash<QString, QPushButton*> m_actionButtons;
};

// Shows `menu` at the pointer when `grid` asks for its context menu.
void attachPopup(QWidget* grid, MenuTree* menu);
