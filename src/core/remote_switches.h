#pragma once

#include "shared/settings_files.h"

#include <QObject>
#include <functional>
#include <optional>

class DmxControl;
class MainMenu;
class MidiControl;
class PreferencesPage;
class RemoteCommandServer;

// The switches of the remote inputs and what they keep for the next start: "Server active"
// and "Port" of the command server (Preferences page), "Midi Active" with its device and
// "ArtNet Active" (Communications menu). Each switch is written to its settings file after it
// has acted; `restore` switches on again at start what the operator left on.
class RemoteSwitches : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showStatus;
        // After a click on "Server active" the keyboard goes back to the clip grid.
        std::function<void()> handBackFocus;
    };
    RemoteSwitches(RemoteCommandServer& server, PreferencesPage& page, MainMenu& menu,
                   MidiControl& midi, DmxControl& dmx, const SettingsFiles& settings, Hooks hooks,
                   QObject* parent = nullptr);

    // The server, Art-Net and MIDI switched on again as the settings files say; what cannot
    // come on is named in the status line and the log.
    void restore();

private:
    // "Server active" clicked.
    void serverActiveClicked();
    // Listens on the port in "Port", or stops; the error when it cannot listen.
    std::optional<QString> setServerActive(bool on);

    RemoteCommandServer& m_server;
    PreferencesPage& m_page;
    MainMenu& m_menu;
    MidiControl& m_midi;
    DmxControl& m_dmx;
    const SettingsFiles& m_settings;
    Hooks m_hooks;
};
