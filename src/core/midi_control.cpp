/*
 * Connects the MIDI input device to the console's menu and turns incoming messages into stored
 * actions and control commands. The constructor reads the message kinds learnt earlier from an INI
 * file and wires "Midi Active" and the refresh entry. fillDevices rebuilds the device menu and
 * keeps the chosen device number in the data of the "Midi Active" action, where chosenDevice and
 * openChosen read it. setActive and restore open a device and start a watch timer, which closes
 * the device when its name disappears and reopens it by name when the name is listed again.
 * takeMessages drains the input in batches: each message either feeds the mapper's learn mode or
 * is matched against the rows loaded by reloadMap.
 */
#include "core/midi_control.h"

#include "automation/action_runner.h"
#include "automation/control_commands.h"
#include "core/main_menu.h"
#include "core/platform_services.h"
#include "data/read_dataset.h"
#include "shared/player_wait.h"
#include "ui/control_mapper.h"

#include <QActionGroup>
#include <QLoggingCategory>
#include <QMenu>
#include <QSettings>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(midiLog, "quillon.midi")
}

// The loss report reads zero while there is no input at all, and its reporter logs how many
// messages were lost.
MidiControl::MidiControl(MidiInputDevices* input, MainMenu& menu, const ReadDataset& map,
                         ActionRunner& runner, ConsoleControl& controls, Hooks hooks,
                         QString learntPath, QObject* parent)
    : QObject(parent)
    , m_input(input)
    , m_menu(menu)
    , m_map(map)
    , m_runner(runner)
    , m_controls(controls)
    , m_hooks(std::move(hooks))
    , m_losses([this] { return m_input ? m_input->overflows() : 0; },
               [](uint64_t lost) {
                   qCWarning(midiLog).noquote()
                       << QStringLiteral("%1 MIDI messages lost: they came faster than the "
                                         "console took them")
                              .arg(lost);
               })
    , m_learntPath(std::move(learntPath))
    , m_watch(new QTimer(this))
{
    // Each key in the "learnt" group has the form "a-b-c", the three parts of a MIDI address as
    // learn writes them, and its value is the message kind. For example, "1-2-3" with value 4
    // gives m_learnt[{1,2,3}] = 4. A key that does not split into exactly three parts is skipped.
    QSettings learnt(m_learntPath, QSettings::IniFormat);
    learnt.beginGroup("learnt");
    for (const QString& key : learnt.childKeys()) {
        const QStringList parts = key.split('-');
        if (parts.size() == 3)
            m_learnt[{parts[0].toInt(), parts[1].toInt(), parts[2].toInt()}] =
                learnt.value(key).toInt();
    }
    connect(m_menu.midiActive(), &QAction::triggered, this, &MidiControl::setActive);
    // The watch is stopped before the menu is rebuilt, so watchDevice does not reopen the device
    // that was wanted before.
    connect(m_menu.action("Communications/Refresh Midi Device"), &QAction::triggered, this, [this] {
        stopWatching(); // the operator starts again from the list
        fillDevices();
    });
    // The timer is started only by setActive and restore, and it is stopped through stopWatching,
    // so it never runs while there is no input.
    m_watch->setInterval(WatchMs);
    connect(m_watch, &QTimer::timeout, this, &MidiControl::watchDevice);
}

void MidiControl::fillDevices()
{
    // An open device is closed first: its port would hide the others' names.
    if (m_input)
        m_input->close();
    // Each menu entry carries its index as data and the product name as the "device" property. The
    // chosen index is copied into the data of "Midi Active".
    QMenu* devices = m_menu.midiDevice();
    devices->clear();
    QAction* active = m_menu.midiActive();
    // The device was closed above, so "Midi Active" is shown unchecked to match.
    active->setChecked(false);
    const QStringList names = m_input ? m_input->productNames() : QStringList();
    const bool any = !names.isEmpty();
    devices->menuAction()->setEnabled(any);
    active->setEnabled(any);
    m_menu.midiMapper()->setEnabled(any);
    // With no input, or with an empty name list, the menu stays empty and all three entries stay
    // disabled.
    if (!any)
        return;
    auto* group = new QActionGroup(devices);
    for (int i = 0; i < names.size(); ++i) {
        QAction* entry = devices->addAction(QStringLiteral("%1 (ID %2)").arg(names.at(i)).arg(i));
        entry->setData(i);
        entry->setProperty("device", names.at(i));
        entry->setCheckable(true);
        group->addAction(entry);
        // A click while the device is open is undone: the check goes back to the entry whose
        // number equals the one in "Midi Active". m_input cannot be null here, because entries are
        // made only when it listed names.
        connect(entry, &QAction::triggered, this, [this, entry, active] {
            // The device changes only while MIDI is off.
            if (m_input->isOpen()) {
                for (QAction* other : m_menu.midiDevice()->actions())
                    other->setChecked(other->data() == active->data());
                return;
            }
            active->setData(entry->data());
        });
    }
    // The last listed device is the default choice. With three names, "(ID 2)" is checked and
    // "Midi Active" gets the data 2.
    devices->actions().last()->setChecked(true);
    active->setData(int(names.size() - 1));
}

void MidiControl::setActive(bool on)
{
    if (!m_input)
        return;
    // Every path stops the watch first. Switching off therefore also clears m_wanted, and a device
    // that vanishes is no longer waited for.
    stopWatching();
    if (!on) {
        m_input->close();
        return;
    }
    if (const auto error = openChosen()) {
        m_menu.midiActive()->setChecked(false); // shown as it is: not open
        m_hooks.showError(*error);
        return;
    }
    // The name is remembered and watched only after the open succeeds. A failed open leaves
    // nothing to wait for.
    m_wanted = chosenDevice();
    m_watch->start();
}

void MidiControl::restore(const QString& device)
{
    if (!m_input || device.isEmpty())
        return;
    // Unlike setActive, the name is kept and the watch starts before the open is tried. If the
    // device is absent, watchDevice keeps looking for it and opens it once it is listed.
    stopWatching();
    m_wanted = device;
    m_watch->start();
    if (const auto error = openByName(device)) {
        qCWarning(midiLog).noquote() << *error;
        m_hooks.showStatus(QStringLiteral("MIDI device \"%1\" is not there: \"Midi Active\" "
                                          "stays off, and comes on when it appears.")
                               .arg(device));
    }
}

QString MidiControl::chosenDevice() const
{
    // The match uses QVariant equality on the number. When no entry carries that number, for
    // example after a refresh that found no devices, the result is an empty string.
    const QVariant number = m_menu.midiActive()->data();
    for (QAction* entry : m_menu.midiDevice()->actions())
        if (entry->data() == number)
            return entry->property("device").toString();
    return {};
}

std::optional<QString> MidiControl::openChosen()
{
    // The number and the name are passed together, so the device can refuse a number that now
    // belongs to another name. takeMessages becomes the callback for waiting messages.
    m_losses.restart(); // a new input counts from 0
    return m_input->open(m_menu.midiActive()->data().toInt(), chosenDevice(),
                         [this] { takeMessages(); });
}

std::optional<QString> MidiControl::openByName(const QString& device)
{
    // Refilling the menu closes any open device and resets the choice to the last entry. The
    // matching entry then takes over the check and the number.
    fillDevices(); // numbers shift as ports come and go
    for (QAction* entry : m_menu.midiDevice()->actions()) {
        if (entry->property("device").toString() != device)
            continue;
        entry->setChecked(true);
        m_menu.midiActive()->setData(entry->data());
        const auto error = openChosen();
        // "Midi Active" is checked exactly when the open succeeded.
        m_menu.midiActive()->setChecked(!error);
        return error;
    }
    // No listed entry has this name, so nothing is opened and the error text is returned.
    return QStringLiteral("MIDI Input Device %1 not installed ").arg(device);
}

void MidiControl::watchDevice()
{
    // While the device is open, nothing happens as long as its name is still listed. Otherwise it
    // is closed and switched off, and m_wanted is kept so that later ticks look for it.
    if (m_input->isOpen()) {
        if (m_input->productNames().contains(m_wanted))
            return;
        m_input->close();
        m_menu.midiActive()->setChecked(false);
        const QString gone = QStringLiteral("MIDI device \"%1\" is gone: \"Midi Active\" is off "
                                            "until it comes back.")
                                 .arg(m_wanted);
        qCWarning(midiLog).noquote() << gone;
        m_hooks.showStatus(gone);
        return;
    }
    // openByName returns an error when it fails, so a failed reopen returns quietly and the next
    // tick tries again. A successful reopen falls through to the "back" message.
    if (!m_input->productNames().contains(m_wanted) || openByName(m_wanted))
        return;
    const QString back =
        QStringLiteral("MIDI device \"%1\" is back: \"Midi Active\" is on again.").arg(m_wanted);
    qCInfo(midiLog).noquote() << back;
    m_hooks.showStatus(back);
}

void MidiControl::stopWatching()
{
    m_watch->stop();
    m_wanted.clear();
}

void MidiControl::reloadMap()
{
    // Each row takes the columns "codice", "tipo", "esegui", "midi1", "midi2" and "midi3" in that
    // order, the last four through toInt. matchMidi sees changes to the map only after this call.
    m_rows.clear();
    for (int row = 0; row < m_map.count(); ++row)
        m_rows.append({m_map.textAt(row, "codice"), m_map.textAt(row, "tipo"),
                       m_map.valueAt(row, "esegui").toInt(), m_map.valueAt(row, "midi1").toInt(),
                       m_map.valueAt(row, "midi2").toInt(), m_map.valueAt(row, "midi3").toInt()});
}

void MidiControl::takeMessages()
{
    if (!m_input || !m_input->isOpen())
        return;
    if (PlayerWait::active()) { // the messages wait in the buffer until the player is done
        // Nothing is taken while the player waits. The check is repeated every RetryMs (5 ms).
        QTimer::singleShot(RetryMs, this, &MidiControl::takeMessages);
        return;
    }
    m_losses.check();
    // At most Batch (64) messages are handled per call. When the buffer runs empty, the loop
    // returns without rescheduling, and the device's waiting callback starts the next round.
    for (int taken = 0; taken < Batch; ++taken) {
        const auto event = m_input->take(); // out of the buffer before anything fails
        if (!event)
            return;
        try {
            if (m_mapper && m_mapper->isLearning()) {
                learn(*event);
                continue; // learning runs nothing
            }
            // matchMidi also consults the learnt kinds. The action and the command are
            // independent, so one message may run an action, a command, both or neither.
            const MidiMatch match = matchMidi(m_rows, *event, m_learnt);
            if (match.action) {
                m_hooks.selectAction(*match.action);
                // The description shows the three bytes as two-digit hex: status 0x90, data1 0x3c
                // and data2 0x7f give "message 90 3c 7f".
                m_runner.runAction(*match.action, ActionRunner::Source::Midi,
                                   QStringLiteral("message %1 %2 %3")
                                       .arg(event->status, 2, 16, QChar('0'))
                                       .arg(event->data1, 2, 16, QChar('0'))
                                       .arg(event->data2, 2, 16, QChar('0')));
            }
            if (match.command)
                eseguiComando(m_controls, *match.command, match.value);
        } catch (const std::exception& error) {
            // The message was already taken, so a failure is logged and the loop goes on with the
            // next one.
            qCWarning(midiLog).noquote()
                << "MIDI message" << Qt::hex << event->status << ":" << error.what();
        }
    }
    // Only a full batch reaches this point. The rest waits for the event loop to handle pending
    // events first.
    QTimer::singleShot(0, this, &MidiControl::takeMessages); // the rest after the event loop
}

void MidiControl::learn(const MidiEvent& event)
{
    const auto address = midiAddress(event);
    // Letting go of a pad sends a release with the pad's note: the press is what is learnt.
    if (!address || isMidiRelease(event))
        return;
    m_mapper->learn({address->begin(), address->end()});
    // operator[] inserts a zero for a new address. The file is written only when the kind changes,
    // so pressing the same control again does not rewrite it.
    int& kind = m_learnt[*address];
    if (kind == midiKind(event))
        return;
    kind = midiKind(event);
    QSettings learnt(m_learntPath, QSettings::IniFormat);
    learnt.setValue(
        QStringLiteral("learnt/%1-%2-%3").arg((*address)[0]).arg((*address)[1]).arg((*address)[2]),
        kind);
    // sync makes the write happen now, so status() reports whether it failed. On failure the kind
    // is still kept in memory for this run.
    learnt.sync();
    if (learnt.status() != QSettings::NoError)
        qCWarning(midiLog).noquote() << "What was learnt cannot be kept in" << m_learntPath;
}
