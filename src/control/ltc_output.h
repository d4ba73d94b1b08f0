#pragma once

#include "control/clock_anchor.h"
#include "control/timecode.h"

#include <QString>
#include <SDL2/SDL_audio.h>
#include <mutex>
#include <optional>
#include <vector>

struct LTCEncoder;

// Linear timecode out on a sound output, by name, from a clock it is told where it is (a
// channel's clip), encoded with libltc: each frame's label is sent while that frame is due
// at the output, the device's buffer taken into account. While the clock is held, or told
// nothing, the output is silent. Out of step with the clock by half a frame (the sound card's
// clock drifts from the steady clock, the clock jumped), it starts again at the clock's frame.
//
// Threads: open(), close(), follow() on one thread; the device's callback on SDL's.
class LtcOutput {
public:
    static constexpr int SampleRate = 48000;

    LtcOutput() = default;
    ~LtcOutput();
    LtcOutput(const LtcOutput&) = delete;
    LtcOutput& operator=(const LtcOutput&) = delete;

    // The output of this name at this rate from now on; the error's text when it cannot be
    // opened.
    std::optional<QString> open(const QString& device, TimecodeRate rate);
    void close();
    bool isOpen() const { return m_device != 0; }
    void follow(double frame, int64_t atUs, bool running);
    void silence();

private:
    static void callback(void* self, Uint8* stream, int length);
    void fill(float* samples, int count);
    // The next frame's samples, from `skip` on.
    void encode(int64_t frame, int skip);

    SDL_AudioDeviceID m_device = 0;
    LTCEncoder* m_encoder = nullptr;
    TimecodeRate m_rate = TimecodeRate::Fps25;
    int m_bufferSamples = 0;
    std::mutex m_lock; // the clock, between follow() and the callback
    ClockAnchor m_clock;
    // The callback's own.
    int64_t m_frame = 0;          // the frame whose samples are going out
    std::vector<float> m_pending; // its samples not sent yet
    size_t m_next = 0;
    bool m_sending = false;
};
