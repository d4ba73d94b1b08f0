/*
 * Sends linear timecode on an SDL sound output. open() creates a libltc encoder for the rate and
 * starts a device whose callback pulls samples through fill(). follow() and silence() change a
 * ClockAnchor under m_lock from the controlling thread. fill() copies it, works out which frame is
 * due when its samples will be heard, and restarts the encoding when the position being sent is
 * more than half a frame off. encode() turns one frame's label into float samples in m_pending,
 * which fill() drains before encoding the next frame.
 */
#include "control/ltc_output.h"

#include "control/mtc_output.h"
#include "media/sound_output.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cmath>
#include <ltc.h>

LtcOutput::~LtcOutput()
{
    close();
}

std::optional<QString> LtcOutput::open(const QString& device, TimecodeRate rate)
{
    close();
    m_rate = rate;
    const double fps = framesPerSecond(rate);
    // 25 fps takes the 625/50 standard and 24 the film one; every other rate takes 525/60.
    const LTC_TV_STANDARD standard = rate == TimecodeRate::Fps25   ? LTC_TV_625_50
                                     : rate == TimecodeRate::Fps24 ? LTC_TV_FILM_24
                                                                   : LTC_TV_525_60;
    m_encoder = ltc_encoder_create(SampleRate, fps, standard, 0);
    ltc_encoder_set_volume(m_encoder, -12);
    SDL_AudioSpec wanted{};
    wanted.freq = SampleRate;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &LtcOutput::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    {
        // The lock serialises SDL audio calls with the other sound outputs; the audio subsystem is
        // initialised here only if it is not already.
        const std::lock_guard lock(soundSystemLock());
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            return QString::fromUtf8(SDL_GetError());
        const QByteArray utf8 = device.toUtf8();
        // An empty name opens SDL's default output.
        m_device = SDL_OpenAudioDevice(device.isEmpty() ? nullptr : utf8.constData(), 0, &wanted,
                                       &obtained, 0);
    }
    if (!m_device) {
        // The encoder is freed again, so a failed open leaves nothing for close() to release.
        ltc_encoder_free(std::exchange(m_encoder, nullptr));
        return QStringLiteral("The sound output \"%1\" cannot take the timecode: %2")
            .arg(device, QString::fromUtf8(SDL_GetError()));
    }
    // The device's buffer size, which fill() turns into the delay before its samples are heard.
    m_bufferSamples = obtained.samples;
    // Cleared so that the first running callback lines up with the clock instead of continuing an
    // old frame.
    m_sending = false;
    SDL_PauseAudioDevice(m_device, 0);
    return std::nullopt;
}

void LtcOutput::close()
{
    if (!m_device)
        return;
    // The device is closed before the encoder is freed, so the callback can no longer be inside
    // encode().
    SDL_CloseAudioDevice(m_device); // waits for the callback
    m_device = 0;
    ltc_encoder_free(std::exchange(m_encoder, nullptr));
    m_clock = {};
}

void LtcOutput::follow(double frame, int64_t atUs, bool running)
{
    const std::lock_guard guard(m_lock);
    m_clock.take(frame, atUs, running, framesPerSecond(m_rate));
}

void LtcOutput::silence()
{
    const std::lock_guard guard(m_lock);
    m_clock = {};
}

void LtcOutput::callback(void* self, Uint8* stream, int length)
{
    // SDL gives the length in bytes; with 32-bit float mono, 2048 bytes are 512 samples.
    static_cast<LtcOutput*>(self)->fill(reinterpret_cast<float*>(stream),
                                        length / int(sizeof(float)));
}

void LtcOutput::encode(int64_t frame, int skip)
{
    const Timecode t = timecodeAt(frame, m_rate);
    SMPTETimecode label{};
    label.hours = uint8_t(t.hours);
    label.mins = uint8_t(t.minutes);
    label.secs = uint8_t(t.seconds);
    label.frame = uint8_t(t.frames);
    ltc_encoder_set_timecode(m_encoder, &label);
    LTCFrame ltcFrame;
    ltc_encoder_get_frame(m_encoder, &ltcFrame);
    ltcFrame.dfbit = m_rate == TimecodeRate::Fps2997Drop ? 1 : 0;
    ltc_encoder_set_frame(m_encoder, &ltcFrame);
    ltc_encoder_encode_frame(m_encoder);
    ltcsnd_sample_t* bytes = nullptr;
    // The last argument flushes libltc's buffer, so each call yields just this frame's samples.
    const int size = ltc_encoder_get_bufferptr(m_encoder, &bytes, 1);
    m_pending.resize(size_t(size));
    // libltc's unsigned 8-bit samples, centred on 128, become -1..1: 0 gives -1, 128 gives 0.
    for (int i = 0; i < size; ++i)
        m_pending[size_t(i)] = (float(bytes[i]) - 128) / 128;
    m_frame = frame;
    m_next = size_t(std::clamp(skip, 0, size));
}

void LtcOutput::fill(float* samples, int count)
{
    ClockAnchor clock;
    {
        const std::lock_guard guard(m_lock);
        // Copied under the lock so the audio callback holds it only for the copy.
        clock = m_clock;
    }
    if (!clock.told || !clock.running) {
        std::fill(samples, samples + count, 0.f);
        // A later running clock then restarts at its own frame.
        m_sending = false;
        return;
    }
    const double fps = framesPerSecond(m_rate);
    const double samplesPerFrame = SampleRate / fps;
    // These samples are heard once the device's buffer ahead of them has played.
    const int64_t heardUs =
        MtcOutput::steadyMicroseconds() + int64_t(m_bufferSamples) * 1000000 / SampleRate;
    const double due = clock.at(heardUs, fps);
    // At 25 fps a frame is 1920 samples, so frame 100 with m_next 960 is position 100.5.
    const double sending = double(m_frame) + double(m_next) / samplesPerFrame;
    // Due 100.2 against 100.5 keeps going; due 101.1 encodes frame 101 and skips 0.1 × 1920 = 192
    // of its samples.
    if (!m_sending || std::abs(sending - due) > 0.5) {
        const auto frame = int64_t(std::floor(due));
        encode(frame, int((due - double(frame)) * samplesPerFrame));
        m_sending = true;
    }
    for (int i = 0; i < count; ++i) {
        // Consecutive frames follow on from the samples alone; the clock is consulted again only
        // at the next callback.
        if (m_next >= m_pending.size())
            encode(m_frame + 1, 0);
        samples[i] = m_pending[m_next++];
    }
}
