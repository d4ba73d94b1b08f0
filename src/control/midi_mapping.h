#pragma once

#include "control/midi_event_buffer.h"

#include <QList>
#include <QString>
#include <array>
#include <map>
#include <optional>

// One row of the MIDI map (table "midi"), text without trailing blanks.
struct MidiMappingRow {
    QString codice; // "Action" or "Command"
    QString tipo;   // Command rows: the control command's name
    int esegui = 0; // Action rows: the action's id
    int midi1 = 0;  // channel, 0..15
    int midi2 = 0;  // first data byte
    int midi3 = 0;  // second data byte (Action rows only)
};

// What one MIDI message asks for.
struct MidiMatch {
    std::optional<int> action; // the id of the action to run
    std::optional<QString> command;
    int value = 0; // for the command: the second data byte × 2
};

// The channel (0..15) and the two data bytes by which the map knows a message: a system
// exclusive block counts as channel 0 with both data bytes 0; other system messages (time
// code, song position, start / continue / stop ...) have none, as they are not a channel's.
std::optional<std::array<int, 3>> midiAddress(const MidiEvent& event);

// A message's kind: the upper four bits of its status byte (0x80 note-off, 0x90 note-on ...
// 0xE0 pitch bend, 0xF0 system exclusive).
inline int midiKind(const MidiEvent& event)
{
    return event.status & 0xF0;
}
// A key let go: a note-off, or a note-on of velocity 0.
inline bool isMidiRelease(const MidiEvent& event)
{
    return midiKind(event) == 0x80 || (midiKind(event) == 0x90 && event.data2 == 0);
}

// The kind of message each address was learnt from, in the mapper's learn mode (a release is
// never learnt: it comes with every press).
using LearntMidiKinds = std::map<std::array<int, 3>, int>;

// Matches a message against the map's rows, in the list's order. The action search takes the
// first row whose channel and both data bytes equal the message's, and runs it only when it is
// an Action row and the message is a cue of the kind it was learnt from: never a release, and
// for an address learnt from another kind (a knob passing the value of a pad's note), nothing.
// An address whose kind was not learnt (its values typed in) runs on a note-on, a control
// change, a program change or system exclusive, not on the continuous aftertouch or pitch
// bend. The command search, independently, takes a control change's first row whose channel
// and controller number equal them, and runs it only when it is a Command row: only a
// controller carries a value (a program change has no second byte, a pitch bend's first byte
// is no controller number). A message without an address matches nothing.
MidiMatch matchMidi(const QList<MidiMappingRow>& rows, const MidiEvent& event,
                    const LearntMidiKinds& learnt = {});
