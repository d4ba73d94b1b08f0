#pragma once

#include "control/loss_report.h"
#include "control/midi_mapping.h"

#include <QObject>
#include <QTimer>
#include <functional>

class ActionRunner;
class ConsoleControl;
class ControlMapper;
class MainMenu;
class MidiInputDevices;
class ReadDataset;

// MIDI on the console: the "Midi Device" menu and "Midi Active" over the input device, and
// what each message does: in the mapper's learn mode it only fills the mapper's edits (a
// release is not learnt), and the kind of message learnt at each address is kept in
// "midi.ini" in the cache folder; otherwise the map (`rMIDI`) runs its action through the one
// runner, only for a message of the kind learnt, and its control command.
// Messages are taken in bounded batches with the event loop running between them, so that a
// flooding fader never holds the pictures. Lost messages are logged, at most every 5 s.
//
// While MIDI is on, the device is watched: one that goes away (its sender or the MIDI server
// ended) switches MIDI off with a word in the status line and the log, and a port of the same
// name that comes back is listened to again by itself.
class MidiControl : public QObject {
    Q_OBJECT
public:
    static constexpr int Batch = 64;
    // How soon messages are looked at again while a player opens or stops a file.
    static constexpr int RetryMs = 5;

    // How often the device is looked for while MIDI is on or waits for it.
    static constexpr int WatchMs = 1000;

    struct Hooks {
        std::function<void(const QString&)> showError;
        std::function<void(const QString&)> showStatus;
        // The action becomes the current one in the action grid.
        std::function<void(int id)> selectAction;
    };
    static inline const QString LearntFileName = QStringLiteral("midi.ini");

    // `input` may be null (no MIDI on this machine): the entries stay disabled.
    MidiControl(MidiInputDevices* input, MainMenu& menu, const ReadDataset& map,
                ActionRunner& runner, ConsoleControl& controls, Hooks hooks, QString learntPath,
                QObject* parent = nullptr);

    void setMapper(ControlMapper* mapper) { m_mapper = mapper; }
    // "Refresh Midi Device": closes the device, lists the devices again, the last one chosen.
    void fillDevices();
    // "Midi Active": opens the chosen device or closes it; a device that cannot be opened
    // leaves the entry unchecked and the reason shown.
    void setActive(bool on);
    // MIDI on with the device of this name, as the operator left it: when it is not there,
    // "Midi Active" stays off, the status line says so, and it comes on when the device
    // appears.
    void restore(const QString& device);
    // The name of the device chosen in "Midi Device".
    QString chosenDevice() const;
    // The map was read again.
    void reloadMap();

private:
    void takeMessages(); // `OnMidiInput`
    // Opens the device of this name wherever it is listed now; the error otherwise.
    std::optional<QString> openByName(const QString& device);
    std::optional<QString> openChosen();
    void watchDevice();
    void stopWatching();
    void learn(const MidiEvent& event);

    MidiInputDevices* m_input;
    MainMenu& m_menu;
    const ReadDataset& m_map;
    ActionRunner& m_runner;
    ConsoleControl& m_controls;
    Hooks m_hooks;
    ControlMapper* m_mapper = nullptr;
    LossReport m_losses;
    QList<MidiMappingRow> m_rows; // the map as last read
    QString m_learntPath;
    LearntMidiKinds m_learnt;
    QTimer* m_watch;
    QString m_wanted; // the device MIDI is on with, or waits for; empty while off
};
