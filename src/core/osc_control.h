#pragma once

#include "control/osc_feedback.h"
#include "control/osc_receiver.h"

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

class ActionRunner;
class ConsoleControl;
class MainMenu;
class PlayoutEngine;

// OSC on the console: "OSC Active" and "OSC Configuration", the receiver with its settings in
// a file of the cache folder, and what each command does: script lines and stored actions run
// through the one runner, continuous values move their bar as a fader does. Refused messages
// are counted by the receiver and logged at most once a second per kind, never shown. While
// reception is on, the feedback of the show on air goes to the configured destinations.
class OscControl : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> showError;
        // The id of the stored action of this name, if there is one.
        std::function<std::optional<int>(const QString&)> actionNamed;
    };
    OscControl(MainMenu& menu, ActionRunner& runner, ConsoleControl& controls,
               const PlayoutEngine& engine, QString settingsPath, Hooks hooks,
               QObject* parent = nullptr);

    // Reception on again when it was on at the last close; the error when it cannot.
    std::optional<QString> restore();
    // OSC on, as "OSC Active" does; the error when it cannot receive (then it is off).
    std::optional<QString> activate();
    const OscReceiver& receiver() const { return m_receiver; }

private:
    void setActive(bool on); // "OSC Active"
    void showConfig();       // "OSC Configuration"
    void showActive(bool on);
    void keepActive(bool on);
    // Starts reception and feedback with these settings; the error when it cannot listen.
    std::optional<QString> listen(const OscSettings& settings);
    void deliver();
    void run(const OscCommand& command);
    void logRefusals();

    MainMenu& m_menu;
    ActionRunner& m_runner;
    ConsoleControl& m_controls;
    QString m_settingsPath;
    Hooks m_hooks;
    OscReceiver m_receiver;
    OscFeedback m_feedback;
    QTimer m_refusalLog;
    OscCounters m_logged; // the counts last logged
};
