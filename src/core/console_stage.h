#pragma once

#include "stage/stage_commands.h"
#include "stage/stage_editor.h"

#include <QObject>
#include <functional>

class LibraryPages;
class MainMenu;
class OutputWindow;
class PlaybackChannels;
class PlayoutEngine;
class PreferencesPage;
class ShowDatabase;
class ShowLists;
class StageController;
class StagePage;
class TestPatternPage;
class WriteOperation;
struct CurrentStage;

// The stage side of the console: the stage on air put on the output windows and told to the
// engine, the stage list's commands, the stage editor, a starting clip's own stage and
// "SAVE TO CLIP".
class ConsoleStage : public QObject, public StageCommandsHost {
    Q_OBJECT
public:
    struct Parts {
        ShowDatabase& database;
        WriteOperation& write;
        CurrentStage& stage;
        const int& screenDpi;
        StagePage& page;
        TestPatternPage& patterns;
        PreferencesPage& preferences;
        LibraryPages& library;
        ShowLists& lists;
        PlayoutEngine& engine;
        PlaybackChannels& channels;
        OperatorQuestions& questions;
        QWidget& window; // the console's, which the editor opens over
    };
    struct Hooks {
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showInformation;
        std::function<void(bool on)> setLevelMeters;
        std::function<void(const QString&)> showStatus;
    };
    ConsoleStage(Parts parts, Hooks hooks, QObject* parent = nullptr);

    StageController& controller() { return *m_controller; }
    // The "Stage" menu's commands.
    void wireMenu(MainMenu& menu);
    // The windows made after the console: the background's and the layers' (where test
    // patterns go too), and the editor.
    void attach(OutputWindow* background, OutputWindow* layerA, OutputWindow* layerB,
                StageEditor* editor);
    // What the stage editor works with: the current stage, and the operations it asks for.
    StageEditor::Host editorHost();
    // "STAGE SETUP": the selected stage into the current stage, and the editor on it.
    void openEditor();
    // The autoload stage of the clip starting on the channel (1 = Player A, 2 = Player B).
    void applyClipStage(int channel);

private:
    // StageCommandsHost
    bool askYesNo(const QString& question) override;
    std::optional<QString> askText(const QString& caption, const QString& text,
                                   int maxLength) override;
    void showWarning(const QString& text) override;
    void showStages(const QString& selected) override;
    void showFirstPlaylist() override;

    Parts m_parts;
    Hooks m_hooks;
    StageController* m_controller;
    StageCommands* m_commands;
    StageEditor* m_editor = nullptr;
};
