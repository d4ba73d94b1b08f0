#include "media/sound_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ebur128.h>

namespace {
// A level read between two buffers has not fallen yet: the next buffer is due within this.
constexpr double FallDelay = 0.1;
// Silence for longer than this (paused, stopped): the loudness starts anew.
constexpr double LoudnessGap = 0.5;

double decibels(int peak)
{
    return peak > 0 ? std::max(SoundMeter::Floor, 20 * std::log10(peak / 32768.0))
                    : SoundMeter::Floor;
}

double fallen(double level, double at, double now)
{
    const double fall = std::max(0.0, now - at - FallDelay) * SoundMeter::FallPerSecond;
    return std::max(SoundMeter::Floor, level - fall);
}
} // namespace

SoundMeter::SoundMeter() = default;

SoundMeter::~SoundMeter()
{
    if (m_loudnessState)
        ebur128_destroy(&m_loudnessState);
}

void SoundMeter::add(const int16_t* samples, int frames, int channels, int rate, double now)
{
    if (frames <= 0 || channels <= 0 || rate <= 0)
        return;
    int peak = 0;
    for (int i = 0; i < frames * channels; ++i)
        peak = std::max(peak, std::abs(int(samples[i])));
    if (peak >= 32767)
        m_clippedAt = now;

    // A louder buffer sets the level; a quieter one lets it fall from the last louder one.
    const double level = decibels(peak);
    if (level >= fallen(m_level, m_levelAt, now)) {
        m_level = level;
        m_levelAt = now;
    }
    if (level >= m_hold || now - m_holdAt > HoldSeconds) {
        m_hold = level;
        m_holdAt = now;
    }
    measureLoudness(samples, frames, channels, rate, now);
}

void SoundMeter::measureLoudness(const int16_t* samples, int frames, int channels, int rate,
                                 double now)
{
    if (!m_loudnessState || channels != m_channels || rate != m_rate ||
        now - m_lastAdd > LoudnessGap) {
        if (m_loudnessState)
            ebur128_destroy(&m_loudnessState);
        m_loudnessState = ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_S);
        if (m_loudnessState && channels == 6) { // 5.1: L R C LFE Ls Rs, the LFE not counted
            ebur128_set_channel(m_loudnessState, 3, EBUR128_UNUSED);
            ebur128_set_channel(m_loudnessState, 4, EBUR128_LEFT_SURROUND);
            ebur128_set_channel(m_loudnessState, 5, EBUR128_RIGHT_SURROUND);
        }
        m_channels = channels;
        m_rate = rate;
    }
    m_lastAdd = now;
    double loudness = -HUGE_VAL;
    if (!m_loudnessState ||
        ebur128_add_frames_short(m_loudnessState, samples, size_t(frames)) != EBUR128_SUCCESS ||
        ebur128_loudness_shortterm(m_loudnessState, &loudness) != EBUR128_SUCCESS)
        loudness = -HUGE_VAL;
    m_loudness = std::isfinite(loudness) ? std::max(LoudnessFloor, loudness) : LoudnessFloor;
    m_loudnessAt = now;
}

SoundMeter::Reading SoundMeter::reading(double now) const
{
    Reading r;
    r.level = fallen(m_level, m_levelAt, now);
    r.peak = now - m_holdAt <= HoldSeconds ? double(m_hold) : r.level;
    r.clipped = now - m_clippedAt <= HoldSeconds;
    r.loudness = now - m_loudnessAt <= LoudnessGap ? double(m_loudness) : LoudnessFloor;
    return r;
}
