#pragma once

#include "data/timecode_store.h"

#include <QDialog>
#include <functional>
#include <optional>

class QTableWidget;

// "Timecode Cues": the show's cues, each a timecode and the stored action it runs. "ADD CUE"
// ties the current action to the incoming timecode, "LEARN" gives the chosen cue the incoming
// timecode, a timecode is also typed in its cell, "DELETE" takes the chosen cue away.
class TimecodeCuesDialog : public QDialog {
    Q_OBJECT
public:
    struct Hooks {
        // The incoming timecode's label; empty while none comes.
        std::function<QString()> incoming;
        // The current action's id, if there is one.
        std::function<std::optional<int>()> currentAction;
        std::function<QString(int id)> actionName;
        // A label typed in, written the show's way; none when it is not a timecode.
        std::function<std::optional<QString>(const QString&)> label;
        std::function<void(const QString&)> showError;
    };
    TimecodeCuesDialog(TimecodeStore& store, Hooks hooks, QWidget* parent = nullptr);

    // The cues as stored now.
    void reload();

private:
    std::optional<int> chosenCue() const;
    void addCue();
    void learn();
    void remove();
    void edited(int row, int column);

    TimecodeStore& m_store;
    Hooks m_hooks;
    QTableWidget* m_grid;
    bool m_filling = false;
};
