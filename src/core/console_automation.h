#pragma once

#include "automation/action_runner.h"
#include "control/control_map_store.h"
#include "core/console_controls.h"

#include <QObject>
#include <functional>
#include <memory>

class ActionCommands;
class ActionCommandsHost;
class ActionPad;
class ActionStore;
class ArtNetLibrary;
class ConnectionCommands;
class ConnectionCommandsHost;
class ConnectionSenders;
class ConnectionStore;
class ControlMapper;
class DisplayScreens;
class DmxControl;
class LibraryPages;
class MainMenu;
class MidiControl;
class MidiInputDevices;
class OnAirStateFile;
class OscControl;
class PlaybackChannels;
class Playlists;
class PlayoutEngine;
class PreferencesPage;
class RemoteCommandServer;
class RemoteSwitches;
class ScriptInterpreter;
class SettingsFiles;
class ShowDatabase;
class ShowLog;
class ShowLogWindow;
class ShowPutBack;
class TimecodeControl;
class TimecodeStore;
class WebRemoteControl;
class WriteOperation;

// The console's automation, each feature wiring itself: the control interface over the
// engine and the console, the one script interpreter and runner with the show log, "Check
// show", the stored actions and connections, the command server, MIDI, DMX and OSC with their
// maps, the web remote, timecode, the on-air state file with its put-back, and the remote inputs'
// switches.
class ConsoleAutomation : public QObject {
    Q_OBJECT
public:
    // What it works on.
    struct Parts {
        ShowDatabase& database;
        WriteOperation& write;
        const SettingsFiles& settings;
        MidiInputDevices* midiInput;
        MainMenu& menu;
        PlayoutEngine& engine;
        PlaybackChannels& channels;
        Playlists& playlists;
        LibraryPages& library;
        PreferencesPage& preferences;
        DisplayScreens& screens; // what "Check show" checks the stages against
        ConsoleControls::Controls controls;
        ActionCommandsHost& actionHost;
        ConnectionCommandsHost& connectionHost;
        QWidget* window; // the console's, which the show log's window belongs to
    };
    // What only the console's window does: showing, asking, and its lists.
    struct Hooks {
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showStatus;
        // An error shown without holding what runs next.
        std::function<void(const QString&)> showErrorWithoutWaiting;
        std::function<bool(const QString&)> askYesNo;
        // The lists read again with this clip, action and connection current (-1: as shown).
        std::function<void(int clip, int action, int connection)> refreshLists;
        std::function<void(int id)> selectAction;
        std::function<void(int channel)> applyClipStage;
        std::function<void(bool on)> setLevelMeters;
    };

    ConsoleAutomation(Parts parts, Hooks hooks, QObject* parent = nullptr);
    ~ConsoleAutomation() override;

    ConsoleControls& controls() { return *m_controls; }
    ScriptInterpreter& interpreter() { return *m_interpreter; }
    ActionRunner& runner() { return *m_runner; }
    ConnectionSenders& senders() { return *m_senders; }
    RemoteCommandServer& commandServer() { return *m_server; }
    WebRemoteControl& webRemote() { return *m_webRemote; }
    TimecodeControl& timecode() { return *m_timecode; }
    TimecodeStore& timecodeStore() { return *m_timecodeStore; }
    ActionCommands& actionCommands() { return *m_actionCommands; }
    ConnectionCommands& connectionCommands() { return *m_connectionCommands; }
    ControlMapStore& controlMap(ControlMapKind kind)
    {
        return kind == ControlMapKind::Midi ? *m_midiMap : *m_dmxMap;
    }

    // A clip's start or end action, shown in the action grid as it runs; an id without an
    // action runs nothing.
    void runClipAction(int id, bool atStart);
    // At start: the Art-Net receiver DMX listens with (none: nothing to activate), the MIDI
    // devices, and the remote inputs switched on as they were.
    void restore(ArtNetLibrary* artNet);
    // The windows made after the console: the action pad and the two maps' editors.
    void attach(ActionPad* pad, ControlMapper* midiMapper, ControlMapper* dmxMapper);
    ActionPad* pad() const { return m_pad; }
    // Once the console shows: what was on air at an unclean end is offered back, and the
    // on-air state is kept from now on.
    void startOnAir();
    // The show read again: the pad, the maps and their editors.
    void reload();
    // At close: nothing to put back, no more commands, the Art-Net receiver let go.
    void stop();

private:
    // An error of a script run, shown without holding the runs that follow.
    void showRunError(const QString& message, ActionRunner::Source source, const QString& what);

    Hooks m_hooks;
    std::unique_ptr<ConsoleControls> m_controls;
    std::unique_ptr<ScriptInterpreter> m_interpreter;
    ConnectionSenders* m_senders;
    ActionRunner* m_runner;
    ShowLog* m_showLog;
    ShowLogWindow* m_showLogWindow;
    RemoteCommandServer* m_server;
    std::unique_ptr<ActionStore> m_actionStore;
    std::unique_ptr<ActionCommands> m_actionCommands;
    std::unique_ptr<ConnectionStore> m_connectionStore;
    ConnectionCommands* m_connectionCommands;
    std::unique_ptr<ControlMapStore> m_midiMap;
    std::unique_ptr<ControlMapStore> m_dmxMap;
    MidiControl* m_midi;
    DmxControl* m_dmx;
    OscControl* m_osc;
    WebRemoteControl* m_webRemote;
    std::unique_ptr<TimecodeStore> m_timecodeStore;
    TimecodeControl* m_timecode;
    OnAirStateFile* m_onAir;
    std::unique_ptr<ShowPutBack> m_putBack;
    RemoteSwitches* m_remoteSwitches;
    ActionPad* m_pad = nullptr;
    ControlMapper* m_mappers[2] = {};
};
