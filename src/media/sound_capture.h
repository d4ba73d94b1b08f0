#pragma once

#include <QString>
#include <SDL2/SDL_audio.h>
#include <cstdint>
#include <functional>
#include <optional>

// One sound input, by name, as mono samples handed on as they come: the first channel only.
// The samples are numbered from 0 at the opening; each buffer comes with the steady clock's
// microseconds at its last sample, so that what is read in it can be placed in time.
//
// Threads: open() and close() on one thread; the handler runs on SDL's capture thread.
class SoundCapture {
public:
    using Handler = std::function<void(const float* samples, size_t count, int64_t firstSample,
                                       int64_t lastSampleUs)>;
    static constexpr int SampleRate = 48000;

    SoundCapture() = default;
    ~SoundCapture();
    SoundCapture(const SoundCapture&) = delete;
    SoundCapture& operator=(const SoundCapture&) = delete;

    // The input of this name (empty: the default one) from now on; the error's text when it
    // cannot be opened.
    std::optional<QString> open(const QString& name, Handler handler);
    void close();
    bool isOpen() const { return m_device != 0; }
    // The input went away.
    bool lost() const;
    int sampleRate() const { return m_rate; }

private:
    static void callback(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID m_device = 0;
    int m_rate = SampleRate;
    int m_channels = 1;
    int64_t m_samples = 0; // handed on so far
    Handler m_handler;
};
