#pragma once

#include <atomic>
#include <cstdint>
#include <ebur128.h>

// A channel's sound level as the operator reads it: the sample peak in dBFS (-60..0) falling
// back 20 dB a second, a peak hold of 2 s, a clipping lamp lit 2 s after a sample at full
// scale, and the short-term loudness (EBU R128, the last 3 s) in LUFS.
//
// Threads: add() on the sound thread that plays the channel (one at a time); reading() on any.
class SoundMeter {
public:
    static constexpr double Floor = -60.0;         // dBFS: this and anything quieter
    static constexpr double LoudnessFloor = -70.0; // LUFS: R128's absolute gate
    static constexpr double FallPerSecond = 20.0;  // dB
    static constexpr double HoldSeconds = 2.0;     // the peak hold and the clipping lamp

    struct Reading {
        double level = Floor;
        double peak = Floor; // the highest level of the last HoldSeconds
        bool clipped = false;
        double loudness = LoudnessFloor;
    };

    SoundMeter();
    ~SoundMeter();
    SoundMeter(const SoundMeter&) = delete;
    SoundMeter& operator=(const SoundMeter&) = delete;

    // Interleaved 16-bit samples that are being played, at `now` (seconds, MediaClock::now()).
    void add(const int16_t* samples, int frames, int channels, int rate, double now);
    Reading reading(double now) const;

private:
    void measureLoudness(const int16_t* samples, int frames, int channels, int rate, double now);

    // The sound thread's own.
    ebur128_state* m_loudnessState = nullptr;
    int m_channels = 0, m_rate = 0;
    double m_lastAdd = -1e9;
    // Written by the sound thread, read by any.
    std::atomic<double> m_level{Floor}, m_levelAt{-1e9};
    std::atomic<double> m_hold{Floor}, m_holdAt{-1e9};
    std::atomic<double> m_clippedAt{-1e9};
    std::atomic<double> m_loudness{LoudnessFloor}, m_loudnessAt{-1e9};
};
