#pragma once

#include "show/operator_questions.h"

#include <QObject>
#include <functional>

class MenuTree;
class QAbstractButton;
class ShowDatabase;
class WriteOperation;
struct CurrentStage;

// What the stage list's commands ask of the console.
class StageCommandsHost : public virtual OperatorQuestions {
public:
    // The lists read again and shown, with this stage selected; the playlist and the clip
    // shown stay.
    virtual void showStages(const QString& selected) = 0;
    // The lists read again and shown as at start-up, the first playlist shown.
    virtual void showFirstPlaylist() = 0;
};

// The stage list's commands: "Add a Stage", "Delete Stage", "Move up" / "Move down" and
// "SAVE TO ACTIVE CLIP" (the selected stage becomes the autoload stage of the clip loaded
// in the selected channel).
class StageCommands : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QAbstractButton* changeBackground;
        QAbstractButton* changeLayerA;
        QAbstractButton* changeLayerB;
        QAbstractButton* moveUp; // wired to moveUp() and moveDown()
        QAbstractButton* moveDown;
    };
    StageCommands(ShowDatabase& database, WriteOperation& write, StageCommandsHost& host,
                  CurrentStage& stage, Controls controls, QObject* parent = nullptr);

    // Wires "Add a Stage" and "Delete Stage" of the main menu's "Stage".
    void wireMenu(MenuTree& mainMenu);

    void addStage();
    void deleteStage();
    void moveUp() { move(-1); }
    void moveDown() { move(+1); }
    // Writes into the clip of that "codice"; true when it was found and written.
    bool saveToClip(int clipCode, const QString& title);
    // "SAVE STAGE" of the stage editor: the current stage into the row of this name (made
    // when there is none), then shown selected; false when nothing was written.
    bool saveStage(const QString& name);

private:
    void move(int step);

    ShowDatabase& m_database;
    WriteOperation& m_write;
    StageCommandsHost& m_host;
    CurrentStage& m_stage;
    Controls m_controls;
};
