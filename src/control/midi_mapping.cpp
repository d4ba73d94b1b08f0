/*
 * Finds what a MIDI message asks of the map's rows. midiAddress() gives the message's channel and
 * data bytes; matchMidi() then makes two separate searches, one for an Action row by the full
 * address, where cuesAction() decides whether the message fires it, and one for a Command row by
 * channel and controller, for control changes only.
 */
#include "control/midi_mapping.h"

std::optional<std::array<int, 3>> midiAddress(const MidiEvent& event)
{
    if (event.status == 0xF0)
        return std::array{0, 0, 0};
    if (event.status < 0x80 || event.status > 0xEF)
        return std::nullopt;
    return std::array{event.status & 0x0F, int(event.data1), int(event.data2)};
}

namespace {
bool cuesAction(const MidiEvent& event, const std::array<int, 3>& address,
                const LearntMidiKinds& learnt)
{
    if (isMidiRelease(event))
        return false;
    const int kind = midiKind(event);
    // A learnt kind must match exactly: a control change on an address learnt from a note-on does
    // nothing.
    if (const auto known = learnt.find(address); known != learnt.end())
        return kind == known->second;
    return kind == 0x90 || kind == 0xB0 || kind == 0xC0 || kind == 0xF0;
}
} // namespace

MidiMatch matchMidi(const QList<MidiMappingRow>& rows, const MidiEvent& event,
                    const LearntMidiKinds& learnt)
{
    MidiMatch match;
    const auto address = midiAddress(event);
    if (!address)
        return match;
    const auto [channel, data1, data2] = *address;
    for (const MidiMappingRow& row : rows) {
        if (row.midi1 == channel && row.midi2 == data1 && row.midi3 == data2) {
            if (row.codice == QLatin1String("Action") && cuesAction(event, *address, learnt))
                match.action = row.esegui;
            // The first row with the address ends the search, even when it is a Command row or the
            // message does not fire it.
            break;
        }
    }
    if ((event.status & 0xF0) != 0xB0) // only a control change drives a Command row
        return match;
    for (const MidiMappingRow& row : rows) {
        // The value is not compared, so a Command row answers to every value of its controller.
        if (row.midi1 == channel && row.midi2 == data1) {
            if (row.codice == QLatin1String("Command")) {
                match.command = row.tipo;
                // 0..127 becomes 0..254: 64 gives 128.
                match.value = data2 * 2;
            }
            break;
        }
    }
    return match;
}
