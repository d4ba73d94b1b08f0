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
    // Where the sender's clock stood as the message was sent: the label and this many
    // quarter frames (-1: a quarter before it).
    int quarters = 0;
    bool operator==(const MtcReading&) const = default;
};

// Puts the pieces together as they come. Going forward, once eight pieces came in turn,
// every piece is a reading: a label's piece p is sent p quarter frames after its frame
// started, so its last piece reads the label two frames on, less a quarter frame. A piece
// that does not fit the label known since (the sender jumped) starts a new run. Joining a running
// sender in the middle of a label, the pieces of two labels two frames apart are put together (at
// most a carry apart), so that it is read within the two frames its eight pieces take. Going
// backward, a label is read at piece 0, two frames back. A piece out of turn starts a new run.
class MtcDecoder {
public:
    // The data byte of a quarter-frame message (after F1).
    std::optional<MtcReading> quarterFrame(uint8_t data);
    // A whole system-exclusive message; none unless it is a valid full-frame message.
    std::optional<MtcReading> systemExclusive(const uint8_t* bytes, size_t size);

private:
    // The label whose pieces the eight in turn up to `piece` carry, those after it from the
    // label two frames before; none when no label fits.
    std::optional<int64_t> joined(int piece, TimecodeRate rate) const;

    std::array<int, 8> m_pieces{};
    std::optional<int64_t> m_label; // forward: the frame count of the label coming in now
    int m_last = -1;                // the last piece; -1: none since the start or a locate
    int m_count = 0;                // pieces in turn so far, up to 8
    int m_direction = 0;            // +1 forward, -1 backward, 0 not known yet
};

// The eight quarter-frame data bytes that send this label, piece 0 first.
std::array<uint8_t, 8> mtcQuarterFrames(const Timecode& timecode, TimecodeRate rate);
// The full-frame message for this label.
std::vector<uint8_t> mtcFullFrame(const Timecode& timecode, TimecodeRate rate);
