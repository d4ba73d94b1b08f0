#pragma once

#include "control/timecode.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// MIDI Time Code: eight quarter-frame messages (F1 0nnn dddd) carry one label over two
// frames, piece by piece; a full-frame message (F0 7F 7F 01 01 hh mm ss ff F7) carries one
// at once, on a locate. The label's rate rides in the hours: 24, 25, 29.97 drop-frame, 30.
struct MtcReading {
    Timecode timecode;
    TimecodeRate rate = TimecodeRate::Fps25;
    bool fullFrame = false;
    bool operator==(const MtcReading&) const = default;
};

// Puts the pieces together as they come. A label is read at the last piece of eight in turn
// (piece 7 going forward, piece 0 going backward). It names the frame its first piece was
// sent at, two frames ago: the reading is that label two frames on (back, going backward).
// A piece out of turn starts a new run.
class MtcDecoder {
public:
    // The data byte of a quarter-frame message (after F1).
    std::optional<MtcReading> quarterFrame(uint8_t data);
    // A whole system-exclusive message; none unless it is a valid full-frame message.
    std::optional<MtcReading> systemExclusive(const uint8_t* bytes, size_t size);

private:
    std::array<int, 8> m_pieces{};
    int m_last = -1;     // the last piece; -1: none since the start or a locate
    int m_count = 0;     // pieces in turn so far, up to 8
    int m_direction = 0; // +1 forward, -1 backward, 0 not known yet
};

// The eight quarter-frame data bytes that send this label, piece 0 first.
std::array<uint8_t, 8> mtcQuarterFrames(const Timecode& timecode, TimecodeRate rate);
// The full-frame message for this label.
std::vector<uint8_t> mtcFullFrame(const Timecode& timecode, TimecodeRate rate);
