#pragma once

#include <QString>
#include <functional>

class ConsoleControl;
class OnAirStateFile;
class PlayoutEngine;
struct OnAirState;

// After an unexpected end: what the state file kept is offered to the operator and put back
// through the console's commands: the stage on air, the destination playlist, and each clip
// loaded paused at its place with its opacity, volume, end status and mute.
class ShowPutBack {
public:
    struct Hooks {
        std::function<bool(const QString& question)> askYesNo;
        std::function<void(const QString& text)> showStatus;
        std::function<void(const QString& line)> runScript; // throws ScriptError
        std::function<void(const QString& destination)> restoreDestination;
    };
    ShowPutBack(ConsoleControl& controls, PlayoutEngine& engine, Hooks hooks);

    // Asks whether to put back what the last run left, if it ended unexpectedly, and does.
    void offer(const OnAirStateFile& file);
    void putBack(const OnAirState& left);

private:
    ConsoleControl& m_controls;
    PlayoutEngine& m_engine;
    Hooks m_hooks;
};
