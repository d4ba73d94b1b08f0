#include "control/midi_timecode.h"

#include <algorithm>

namespace {
constexpr TimecodeRate Rates[4] = {TimecodeRate::Fps24, TimecodeRate::Fps25,
                                   TimecodeRate::Fps2997Drop, TimecodeRate::Fps30};

int rateCode(TimecodeRate rate)
{
    for (int code = 0; code < 4; ++code)
        if (Rates[code] == rate)
            return code;
    return 1;
}

// The label `frames` frames on (or back) from this one, at its rate.
Timecode moved(const Timecode& t, TimecodeRate rate, int frames)
{
    return timecodeAt(frameCount(t, rate) + frames, rate);
}

// The eight values the pieces of this label carry.
std::array<int, 8> pieceValues(int64_t frames, TimecodeRate rate)
{
    std::array<int, 8> values{};
    const auto bytes = mtcQuarterFrames(timecodeAt(frames, rate), rate);
    for (size_t i = 0; i < 8; ++i)
        values[i] = bytes[i] & 0xF;
    return values;
}
} // namespace

std::optional<int64_t> MtcDecoder::joined(int piece, TimecodeRate rate) const
{
    // The label as the pieces say, each field from whichever label carried it.
    const Timecode mixed{
        (m_pieces[7] & 0x1) << 4 | m_pieces[6], (m_pieces[5] & 0x3) << 4 | m_pieces[4],
        (m_pieces[3] & 0x3) << 4 | m_pieces[2], (m_pieces[1] & 0x1) << 4 | m_pieces[0]};
    const auto fits = [&](int64_t label) {
        const std::array<int, 8> now = pieceValues(label, rate);
        const std::array<int, 8> before = pieceValues(label - 2, rate);
        for (int i = 0; i < 8; ++i)
            if ((i <= piece ? now : before)[size_t(i)] != m_pieces[size_t(i)])
                return false;
        return true;
    };
    const int64_t guess = frameCount(mixed, rate);
    const int64_t hour =
        3600 * int64_t(nominalFps(rate)) - (rate == TimecodeRate::Fps2997Drop ? 108 : 0);
    if (piece >= 5) // the hours from the label before: the same, or one on
        for (const int64_t label : {guess, guess + hour})
            if (fits(label))
                return label;
    if (piece >= 5)
        return std::nullopt;
    // The fields up to the piece from this label: it lies at most what they count past the
    // label before (16 frames, a second, 16 seconds, a minute, 16 minutes).
    const int64_t fps = nominalFps(rate);
    const int64_t spans[5] = {16, fps, 16 * fps, 60 * fps, 960 * fps};
    for (int64_t label = guess - 2; label <= guess + spans[piece] + 2; ++label)
        if (fits(label))
            return label;
    return std::nullopt;
}

std::optional<MtcReading> MtcDecoder::quarterFrame(uint8_t data)
{
    const int piece = (data >> 4) & 0x7;
    if (m_last >= 0 && piece == ((m_last + 1) & 7) && m_direction >= 0) {
        m_direction = 1;
        m_count = std::min(m_count + 1, 8);
    } else if (m_last >= 0 && piece == ((m_last + 7) & 7) && m_direction <= 0) {
        m_direction = -1;
        m_count = std::min(m_count + 1, 8);
    } else { // the first piece, or one out of turn: a new run
        m_direction = 0;
        m_count = 1;
    }
    m_last = piece;
    m_pieces[size_t(piece)] = data & 0xF;
    if (m_count < 8) {
        m_label.reset();
        return std::nullopt;
    }
    const TimecodeRate rate = Rates[(m_pieces[7] >> 1) & 0x3];
    if (m_direction > 0 && piece < 7) {
        if (m_label && piece == 0)
            *m_label += 2;
        if (m_label && pieceValues(*m_label, rate)[size_t(piece)] != m_pieces[size_t(piece)]) {
            // Not what the label said: the sender jumped, and the pieces so far belong to
            // both sides of it. Eight more tell where it went.
            m_label.reset();
            m_count = 1;
            return std::nullopt;
        }
        if (!m_label)
            m_label = joined(piece, rate);
        if (!m_label)
            return std::nullopt;
        return MtcReading{timecodeAt(*m_label, rate), rate, false, piece};
    }
    if (piece != (m_direction > 0 ? 7 : 0))
        return std::nullopt;
    const Timecode label{
        (m_pieces[7] & 0x1) << 4 | m_pieces[6], (m_pieces[5] & 0x3) << 4 | m_pieces[4],
        (m_pieces[3] & 0x3) << 4 | m_pieces[2], (m_pieces[1] & 0x1) << 4 | m_pieces[0]};
    if (!isValid(label, rate)) {
        m_label.reset();
        return std::nullopt;
    }
    if (m_direction < 0)
        return MtcReading{moved(label, rate, -2), rate, false, 0};
    m_label = frameCount(label, rate); // the next pieces carry the label two frames on
    return MtcReading{moved(label, rate, 2), rate, false, -1};
}

std::optional<MtcReading> MtcDecoder::systemExclusive(const uint8_t* bytes, size_t size)
{
    static constexpr uint8_t Head[] = {0xF0, 0x7F, 0x7F, 0x01, 0x01};
    if (size != 10 || bytes[9] != 0xF7)
        return std::nullopt;
    for (size_t i = 0; i < sizeof Head; ++i)
        if (bytes[i] != Head[i] && !(i == 2 && bytes[i] < 0x80)) // any device, or all
            return std::nullopt;
    const TimecodeRate rate = Rates[(bytes[5] >> 5) & 0x3];
    const Timecode label{bytes[5] & 0x1F, bytes[6], bytes[7], bytes[8]};
    if (!isValid(label, rate))
        return std::nullopt;
    m_count = 0;
    m_last = -1; // the quarter frames start again after a locate
    m_label.reset();
    return MtcReading{label, rate, true};
}

std::array<uint8_t, 8> mtcQuarterFrames(const Timecode& t, TimecodeRate rate)
{
    const int values[8] = {
        t.frames & 0xF,  t.frames >> 4,  t.seconds & 0xF, t.seconds >> 4,
        t.minutes & 0xF, t.minutes >> 4, t.hours & 0xF,   (t.hours >> 4) | rateCode(rate) << 1};
    std::array<uint8_t, 8> bytes{};
    for (int piece = 0; piece < 8; ++piece)
        bytes[size_t(piece)] = uint8_t(piece << 4 | (values[piece] & 0xF));
    return bytes;
}

std::vector<uint8_t> mtcFullFrame(const Timecode& t, TimecodeRate rate)
{
    return {0xF0,
            0x7F,
            0x7F,
            0x01,
            0x01,
            uint8_t(rateCode(rate) << 5 | t.hours),
            uint8_t(t.minutes),
            uint8_t(t.seconds),
            uint8_t(t.frames),
            0xF7};
}
