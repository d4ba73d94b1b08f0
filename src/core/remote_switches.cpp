/*
 * Keeps the remote inputs' on/off switches and their settings files in step. The constructor ties
 * "Server active" to serverActiveClicked and the menu's MIDI and Art-Net actions to lambdas that
 * write their new state. At start, restore reads the files back and switches on what they say.
 * Both the click and restore start or stop the server through setServerActive, which sets the box,
 * the port box's read-only state and the stored port to what actually happened.
 */
#include "core/remote_switches.h"

#include "automation/remote_command_server.h"
#include "core/dmx_control.h"
#include "core/main_menu.h"
#include "core/midi_control.h"
#include "core/preferences_page.h"

#include <QAction>
#include <QCheckBox>
#include <QDebug>
#include <QLineEdit>
#include <QScopeGuard>

RemoteSwitches::RemoteSwitches(RemoteCommandServer& server, PreferencesPage& page, MainMenu& menu,
                               MidiControl& midi, DmxControl& dmx, const SettingsFiles& settings,
                               Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_server(server)
    , m_page(page)
    , m_menu(menu)
    , m_midi(midi)
    , m_dmx(dmx)
    , m_settings(settings)
    , m_hooks(std::move(hooks))
{
    connect(m_page.serverActive(), &QCheckBox::clicked, this, &RemoteSwitches::serverActiveClicked);
    // The action's checked state is read after it triggered, so it is the state just chosen. The
    // device is written only when switching on, so switching off keeps the last device in its
    // file.
    connect(m_menu.midiActive(), &QAction::triggered, this, [this] {
        const bool on = m_menu.midiActive()->isChecked();
        m_settings.write(SettingsFile::MidiActive, on ? "1" : "0");
        if (on)
            m_settings.write(SettingsFile::MidiDevice, m_midi.chosenDevice());
    });
    connect(m_menu.artNetActive(), &QAction::triggered, this, [this] {
        m_settings.write(SettingsFile::ArtNetActive,
                         m_menu.artNetActive()->isChecked() ? "1" : "0");
    });
}

void RemoteSwitches::restore()
{
    QStringList notes;
    // 1717 is both the reader's default and the fallback when it returns nothing, so the box is
    // never left empty.
    m_page.serverPort()->setText(
        m_settings.readFirstLineOrWarn(SettingsFile::ServerPort, "1717").value_or("1717"));
    // The port must be in the box first: setServerActive reads it from there.
    if (m_settings.readFirstLineOrWarn(SettingsFile::ServerActive, "0") == "1") {
        if (const auto error = setServerActive(true))
            notes.append(QStringLiteral("The command server is off: %1").arg(*error));
    }
    // A file saying on does nothing while the Art-Net menu action is disabled.
    if (m_settings.readFirstLineOrWarn(SettingsFile::ArtNetActive, "0") == "1" &&
        m_menu.artNetActive()->isEnabled()) {
        if (const auto error = m_dmx.activate())
            notes.append(QStringLiteral("Art-Net is off: %1").arg(*error));
    }
    // Each failure goes to the log on a line of its own, and the status line gets them all at
    // once, joined by two spaces.
    for (const QString& note : notes)
        qWarning().noquote() << note;
    if (!notes.isEmpty())
        m_hooks.showStatus(notes.join("  "));
    // Last: it may say in the status line that its device is not there.
    if (m_settings.readFirstLineOrWarn(SettingsFile::MidiActive, "0") == "1")
        m_midi.restore(m_settings.readFirstLineOrWarn(SettingsFile::MidiDevice, "").value_or(""));
}

void RemoteSwitches::serverActiveClicked()
{
    // The guard hands focus back on every way out, after any error box has been shown.
    const auto backToTheClips = qScopeGuard([this] { m_hooks.handBackFocus(); });
    const auto error = setServerActive(m_page.serverActive()->isChecked());
    // As it acted: a port it cannot listen on leaves it off.
    m_settings.write(SettingsFile::ServerActive, m_page.serverActive()->isChecked() ? "1" : "0");
    if (error)
        m_hooks.showError(*error);
}

std::optional<QString> RemoteSwitches::setServerActive(bool on)
{
    QCheckBox* active = m_page.serverActive();
    QLineEdit* portBox = m_page.serverPort();
    // The port cannot change under a listening server: the box shows the port it listens on.
    const auto showListening = [active, portBox](bool listening) {
        active->setChecked(listening);
        portBox->setReadOnly(listening);
        portBox->setToolTip(
            listening ? QStringLiteral("Untick \"Server active\" to change the port") : QString());
    };
    if (!on) {
        m_server.stop();
        showListening(false);
        return std::nullopt;
    }
    // The text is checked before the server sees it: "abc" fails toInt, while "0" or "70000" is a
    // number outside 1 to 65535. "8000" is passed on as a quint16, and the server's own error, if
    // any, is returned.
    const QString text = portBox->text();
    bool isNumber = false;
    const int port = text.toInt(&isNumber);
    std::optional<QString> error;
    if (!isNumber)
        error = QStringLiteral("'%1' is not a valid integer value").arg(text);
    else if (port < 1 || port > 65535)
        error = QStringLiteral("'%1' is not a port: give a number from 1 to 65535").arg(text);
    else
        error = m_server.start(quint16(port));
    showListening(!error); // shown as it is
    // Only a port that is listened on is stored, so the file keeps the last port that worked.
    if (!error)
        m_settings.write(SettingsFile::ServerPort, text);
    return error;
}
