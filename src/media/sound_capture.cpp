/*
 * Opens one SDL capture device and passes its first channel to a handler on SDL's capture thread.
 * open() first closes any earlier device and resets the sample count, then opens the device under
 * the shared sound-system lock and unpauses it. The callback numbers each buffer by the samples
 * handed on before it.
 */
#include "media/sound_capture.h"

#include "media/sound_output.h"

#include <SDL2/SDL.h>
#include <chrono>
#include <vector>

SoundCapture::~SoundCapture()
{
    close();
}

std::optional<QString> SoundCapture::open(const QString& name, Handler handler)
{
    // The old device's callback has stopped before the handler is replaced.
    close();
    m_handler = std::move(handler);
    m_samples = 0;
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 256; // a frame of timecode is 1920 samples at 25 fps
    wanted.callback = &SoundCapture::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    {
        const std::lock_guard lock(soundSystemLock());
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return QString::fromUtf8(SDL_GetError());
        const QByteArray utf8 = name.toUtf8();
        m_device =
            SDL_OpenAudioDevice(name.isEmpty() ? nullptr : utf8.constData(), 1, &wanted, &obtained,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    }
    if (!m_device)
        return QStringLiteral("The sound input \"%1\" cannot be opened: %2")
            .arg(name, QString::fromUtf8(SDL_GetError()));
    // The device may give another rate or channel count; at least one channel keeps the frame
    // division in the callback from dividing by zero.
    m_rate = obtained.freq;
    m_channels = std::max<int>(1, obtained.channels);
    SDL_PauseAudioDevice(m_device, 0);
    return std::nullopt;
}

void SoundCapture::close()
{
    if (!m_device)
        return;
    SDL_CloseAudioDevice(m_device); // waits for the callback
    m_device = 0;
}

bool SoundCapture::lost() const
{
    return m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED;
}

void SoundCapture::callback(void* self, Uint8* stream, int length)
{
    using namespace std::chrono;
    const int64_t nowUs =
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    auto* capture = static_cast<SoundCapture*>(self);
    const auto* all = reinterpret_cast<const float*>(stream);
    // For example, 2048 bytes of stereo floats give 2048 / 4 / 2 = 256 frames.
    const size_t frames = size_t(length) / sizeof(float) / size_t(capture->m_channels);
    // Kept per thread so that its storage is reused from one buffer to the next.
    thread_local std::vector<float> mono;
    const float* samples = all;
    if (capture->m_channels > 1) {
        mono.resize(frames);
        for (size_t i = 0; i < frames; ++i)
            mono[i] = all[i * size_t(capture->m_channels)];
        samples = mono.data();
    }
    capture->m_handler(samples, frames, capture->m_samples, nowUs);
    // Counted after the handler runs, so the next buffer's firstSample follows straight on from
    // this one.
    capture->m_samples += int64_t(frames);
}
