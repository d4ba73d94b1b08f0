#include "media/sound_output.h"

#include "media/detached_work.h"
#include "media/frame_queue.h"
#include "media/media_clock.h"
#include "media/packet_queue.h"
#include "media/player_types.h"

#include <SDL2/SDL.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <soundtouch/SoundTouch.h>
#include <utility>

namespace {
// SDL's sound subsystem is started once per process, and its devices opened, under one lock
// for all players.
std::mutex sdlMutex;

// Devices are closed on threads of their own, outside that lock. SDL's close waits for the
// device's thread, which plays out two buffers (~90 ms) and, before that, waits for the sound
// server to ask for sound, which a server whose sink is idle may not do for a second or more.
// Neither the thread that stops a clip, often the console's, nor the next opening waits for
// that: each device has its own connection to the server. Only a driver with a single device
// (SDL's dummy and disk drivers, which the tests use) has it free once the close is done: an
// opening that finds no device waits for the closes and tries again. The end of the process
// waits for them too.
DetachedWork deviceCloses;
std::mutex oneCloseAtATime;

void closeLater(SDL_AudioDeviceID device)
{
    deviceCloses.start([device] {
        std::lock_guard lock(oneCloseAtATime);
        SDL_CloseAudioDevice(device);
    });
}

// Opens the device of that name (empty: the default), SDL-paused; 0 when it cannot be had.
// Under sdlMutex.
SDL_AudioDeviceID openDevice(const QString& name, const SDL_AudioSpec& wanted,
                             SDL_AudioSpec* obtained, int allowedChanges)
{
    const QByteArray utf8 = name.toUtf8();
    const auto open = [&] {
        return SDL_OpenAudioDevice(name.isEmpty() ? nullptr : utf8.constData(), 0, &wanted,
                                   obtained, allowedChanges);
    };
    SDL_AudioDeviceID device = open();
    if (!device && deviceCloses.pending()) {
        deviceCloses.waitForAll(); // a single device, still being closed
        device = open();
    }
    return device;
}

bool lost(SDL_AudioDeviceID device)
{
    return device && SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

} // namespace

SoundOutput::SoundOutput(Source source)
    : m_source(std::move(source))
    , m_live(m_source->live)
    , m_route(m_live.route)
{
}

SoundOutput::~SoundOutput()
{
    close();
}

bool SoundOutput::open(int sampleRate, int channels, QString& error)
{
    const SoundRoute::Target target = m_route.target();
    {
        std::lock_guard lock(sdlMutex);
        if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = QStringLiteral("Could not initialize SDL - %1")
                        .arg(QString::fromUtf8(SDL_GetError()));
            return false;
        }
        m_source->log(QStringLiteral("using audio driver: %1")
                          .arg(QString::fromUtf8(SDL_GetCurrentAudioDriver())));
        SDL_AudioSpec wanted{};
        wanted.freq = sampleRate > 0 ? sampleRate : 48000;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = Uint8(channels);
        // 43 ms at 48 kHz, which the sound server keeps buffered. With 1024 samples (21 ms)
        // the sound broke off whenever a busy two-core machine stalled for about that long;
        // pausing and the volume still answer within about 43 ms.
        wanted.samples = 2048;
        wanted.callback = &SoundOutput::callback;
        wanted.userdata = this;
        const int changes = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
        m_device = openDevice(target.output, wanted, &m_spec, changes);
        if (!m_device && !target.output.isEmpty()) {
            m_source->log(QStringLiteral("could not open the sound device \"%1\" (%2): playing "
                                         "to the default device")
                              .arg(target.output, QString::fromUtf8(SDL_GetError())));
            m_device = openDevice({}, wanted, &m_spec, changes);
        }
        if (!m_device) {
            error = QStringLiteral("SDL_OpenAudio (%1 channels, %2 Hz): %3")
                        .arg(wanted.channels)
                        .arg(wanted.freq)
                        .arg(QString::fromUtf8(SDL_GetError()));
            return false;
        }
    }
    m_asked = target.output;
    SDL_PauseAudioDevice(m_device, 0); // silence until a source plays
    if (target.prelistening)
        reroute(target);
    return true;
}

void SoundOutput::reroute(const SoundRoute::Target& target)
{
    std::lock_guard routing(m_routing);
    if (!m_device)
        return;
    if (target.output != m_asked || lost(m_device)) {
        SDL_AudioSpec wanted = m_spec; // the same sound: what is converted stays right
        wanted.callback = &SoundOutput::callback;
        wanted.userdata = this;
        SDL_AudioSpec obtained{};
        SDL_AudioDeviceID device = 0;
        {
            std::lock_guard lock(sdlMutex);
            device = openDevice(target.output, wanted, &obtained, 0);
            if (!device && !target.output.isEmpty())
                device = openDevice({}, wanted, &obtained, 0);
        }
        if (device) {
            // Once paused, the old device never calls back again: the new one takes over.
            SDL_PauseAudioDevice(m_device, 1);
            SDL_AudioDeviceID old = 0;
            {
                std::lock_guard lock(m_lock);
                old = std::exchange(m_device, device);
            }
            SDL_PauseAudioDevice(device, 0);
            closeLater(old);
            m_asked = target.output;
        }
    }
    const QString prelisten = target.prelistening ? target.prelisten : QString();
    if (target.prelistening != m_prelistening || prelisten != m_prelistenAsked ||
        lost(m_prelisten)) {
        SDL_AudioDeviceID device = 0;
        if (target.prelistening) {
            SDL_AudioSpec wanted = m_spec; // fed from the callback (SDL_QueueAudio)
            wanted.callback = nullptr;
            wanted.userdata = nullptr;
            std::lock_guard lock(sdlMutex);
            device = openDevice(prelisten, wanted, nullptr, 0);
            if (!device && !prelisten.isEmpty())
                device = openDevice({}, wanted, nullptr, 0);
            if (device)
                SDL_PauseAudioDevice(device, 0);
        }
        SDL_AudioDeviceID old = 0;
        {
            std::lock_guard lock(m_lock);
            old = std::exchange(m_prelisten, device);
        }
        if (old)
            closeLater(old);
        m_prelistening = target.prelistening;
        m_prelistenAsked = prelisten;
    }
}

bool SoundOutput::needsReroute(const SoundRoute::Target& target)
{
    std::unique_lock routing(m_routing, std::try_to_lock);
    if (!routing.owns_lock() || !m_device)
        return false; // being rerouted, or nothing to route
    const QString prelisten = target.prelistening ? target.prelisten : QString();
    return target.output != m_asked || lost(m_device) || target.prelistening != m_prelistening ||
           prelisten != m_prelistenAsked || lost(m_prelisten);
}

void SoundOutput::follow(const Source& next)
{
    std::lock_guard lock(m_lock);
    m_next.emplace(next);
}

void SoundOutput::setPaused(const void* owner, bool paused)
{
    std::lock_guard lock(m_lock);
    const bool deciding = m_source ? m_source->owner == owner : (m_next && m_next->owner == owner);
    if (deciding)
        m_paused = paused;
}

void SoundOutput::leave(const void* owner)
{
    std::lock_guard lock(m_lock);
    if (m_next && m_next->owner == owner)
        m_next.reset();
    if (m_source && m_source->owner == owner) {
        m_source.reset();
        if (m_next)
            m_paused = m_next->paused;
    }
}

std::mutex& soundSystemLock()
{
    return sdlMutex;
}

QStringList SoundOutput::deviceNames(bool capture)
{
    std::lock_guard lock(sdlMutex);
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return {};
    QStringList names;
    const int count = SDL_GetNumAudioDevices(capture);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, capture))
            names.append(QString::fromUtf8(name));
    return names;
}

void SoundOutput::waitForClosedDevices()
{
    deviceCloses.waitForAll();
}

void SoundOutput::close()
{
    std::lock_guard routing(m_routing);
    if (m_device) {
        // Pausing takes the device's lock, under which SDL calls back: once paused, it never
        // calls this object again, and the device can be closed after it is gone.
        SDL_PauseAudioDevice(m_device, 1);
        closeLater(m_device);
        m_device = 0;
    }
    if (m_prelisten) {
        closeLater(m_prelisten);
        m_prelisten = 0;
    }
}

void SoundOutput::callback(void* self, Uint8* stream, int length)
{
    static_cast<SoundOutput*>(self)->fill(stream, length);
}

int SoundOutput::decodeNext()
{
    for (;;) {
        const int bytes = m_source ? decodeFrom(*m_source) : -1;
        if (bytes >= 0 || !m_next || (m_source && !m_source->playedOut()))
            return bytes;
        m_source.emplace(*m_next); // sample for sample after the one before
        m_next.reset();
        m_bufferPts = NAN;
        if (m_stretch)
            m_stretch->clear();
    }
}

int SoundOutput::decodeFrom(const Source& source)
{
    FrameQueue& sounds = source.sounds;
    DecodedFrame* sound = nullptr;
    for (;;) {
        if (source.abort || source.paused || sounds.remaining() == 0)
            return -1;
        sound = sounds.peekReadable();
        if (!sound)
            return -1;
        if (sound->serial == source.packets.serial())
            break;
        sounds.next();
    }
    AVFrame* frame = sound->frame;
    const int channels = m_spec.channels;
    const int rate = m_spec.freq;
    if (!m_resampler || frame->format != m_resamplerFormat ||
        frame->sample_rate != m_resamplerRate ||
        frame->ch_layout.nb_channels != m_resamplerChannels) {
        AVChannelLayout outLayout;
        av_channel_layout_default(&outLayout, channels);
        SwrContext* resampler = nullptr;
        swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        if (!resampler || swr_init(resampler) < 0) {
            swr_free(&resampler);
            sounds.next();
            return -1;
        }
        m_resampler.reset(resampler);
        m_resamplerFormat = frame->format;
        m_resamplerRate = frame->sample_rate;
        m_resamplerChannels = frame->ch_layout.nb_channels;
    }
    const int capacity = int(int64_t(frame->nb_samples) * rate / frame->sample_rate) + 256;
    m_buffer.resize(size_t(capacity * channels * 2));
    uint8_t* out = m_buffer.data();
    int samples = swr_convert(m_resampler.get(), &out, capacity,
                              const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    if (samples < 0) {
        sounds.next();
        return -1;
    }
    const double pts = sound->pts;
    m_bufferPts = std::isnan(pts) ? NAN : pts + double(frame->nb_samples) / frame->sample_rate;
    m_bufferSerial = sound->serial;
    sounds.next();

    // At another speed the buffer is shortened to its length divided by the speed: time-
    // stretched when it can be (pitch kept), silent otherwise.
    const LiveSettings& live = source.live;
    const double speed = live.playbackSpeed;
    if (speed > 0 && speed != 1.0 && live.syncType == stExternal) {
        const int shortened = int(samples / speed);
        // Slower than normal the buffer grows: room for the longer sound first.
        if (m_buffer.size() < size_t(shortened * channels * 2))
            m_buffer.resize(size_t(shortened * channels * 2));
        if (live.enableAudioSpeed && channels <= 2) {
            if (!m_stretch) {
                m_stretch = std::make_unique<soundtouch::SoundTouch>();
                m_stretch->setChannels(uint(channels));
                m_stretch->setSampleRate(uint(rate));
            }
            m_stretch->setTempo(speed);
            m_stretchIn.resize(size_t(samples * channels));
            const auto* pcm = reinterpret_cast<const int16_t*>(m_buffer.data());
            for (size_t i = 0; i < m_stretchIn.size(); ++i)
                m_stretchIn[i] = pcm[i] / 32768.0f;
            m_stretch->putSamples(m_stretchIn.data(), uint(samples));
            m_stretchOut.resize(size_t(shortened * channels));
            const int received =
                int(m_stretch->receiveSamples(m_stretchOut.data(), uint(shortened)));
            auto* target = reinterpret_cast<int16_t*>(m_buffer.data());
            for (size_t i = 0; i < size_t(received * channels); ++i)
                target[i] = int16_t(std::clamp(m_stretchOut[i] * 32768.0f, -32768.0f, 32767.0f));
            samples = received;
        } else {
            std::fill_n(m_buffer.begin(), size_t(shortened * channels * 2), uint8_t(0));
            samples = shortened;
        }
    } else if (m_stretch) {
        m_stretch->clear();
    }
    const int bytes = samples * channels * 2;
    m_buffer.resize(size_t(bytes));
    if (live.audioHook && source.hook && bytes > 0)
        source.hook(std::isnan(pts) ? -1 : int64_t(pts * 1e6) - source.startTime, m_buffer.data(),
                    bytes, rate, channels);
    return bytes;
}

void SoundOutput::fill(Uint8* stream, int length)
{
    const double callbackTime = MediaClock::now();
    std::lock_guard lock(m_lock);
    const int frameBytes = m_spec.channels * 2;
    if (m_paused) {
        std::memset(stream, 0, size_t(length));
        delay(stream, length);
        return;
    }
    const LiveSettings& live = m_live;
    Uint8* const start = stream;
    const int total = length;
    while (length > 0) {
        if (m_bufferIndex >= int(m_buffer.size())) {
            if (decodeNext() < 0)
                m_buffer.assign(size_t(512 * frameBytes), 0); // nothing ready: silence
            m_bufferIndex = 0;
        }
        const int chunk = std::min(length, int(m_buffer.size()) - m_bufferIndex);
        const uint8_t* source = m_buffer.data() + m_bufferIndex;
        sendToPrelisten(source, chunk); // before the volume: the clip as it is
        const int volume = live.audioVolume;
        if (live.mute || volume <= 0) {
            std::memset(stream, 0, size_t(chunk));
        } else if (volume >= 128) {
            std::memcpy(stream, source, size_t(chunk));
        } else {
            const auto* in = reinterpret_cast<const int16_t*>(source);
            auto* out = reinterpret_cast<int16_t*>(stream);
            for (int i = 0; i < chunk / 2; ++i)
                out[i] = int16_t(in[i] * volume / 128);
        }
        length -= chunk;
        stream += chunk;
        m_bufferIndex += chunk;
    }
    m_route.meter().add(reinterpret_cast<const int16_t*>(start), total / frameBytes,
                        m_spec.channels, m_spec.freq, callbackTime);
    // The clock is that of the sound going into the delay: the picture goes with it, and the
    // delay lines the sound up with a projector that shows the picture that much later.
    delay(start, total);
    if (m_source && !std::isnan(m_bufferPts)) {
        const double bytesPerSecond = double(m_spec.freq) * frameBytes;
        const int pending = int(m_buffer.size()) - m_bufferIndex;
        m_source->audioClock.setAt(m_bufferPts - (2.0 * m_spec.size + pending) / bytesPerSecond,
                                   m_bufferSerial, callbackTime);
        m_source->externalClock.syncTo(m_source->audioClock, MediaClock::NoSyncThreshold);
    }
}

void SoundOutput::delay(Uint8* stream, int bytes)
{
    const int frameBytes = m_spec.channels * 2;
    const size_t wanted =
        size_t(int64_t(m_route.delayMs()) * m_spec.freq / 1000) * size_t(frameBytes);
    if (wanted != m_delayLine.size()) { // a new delay starts with silence
        m_delayLine.assign(wanted, 0);
        m_delayAt = 0;
    }
    if (m_delayLine.empty())
        return;
    // Each byte goes into the line and the one put there a delay ago comes out.
    for (int done = 0; done < bytes;) {
        const size_t run = std::min(size_t(bytes - done), m_delayLine.size() - m_delayAt);
        std::swap_ranges(stream + done, stream + done + run, m_delayLine.begin() + m_delayAt);
        done += int(run);
        m_delayAt = (m_delayAt + run) % m_delayLine.size();
    }
}

void SoundOutput::sendToPrelisten(const uint8_t* sound, int bytes)
{
    if (!m_prelisten)
        return;
    // Fed at the output's pace; a little ahead, so that the two devices' callbacks may come
    // in any order. Too far ahead (the device stalled), it starts again.
    const Uint32 queued = SDL_GetQueuedAudioSize(m_prelisten);
    if (queued > 4 * m_spec.size)
        SDL_ClearQueuedAudio(m_prelisten);
    if (queued == 0 || queued > 4 * m_spec.size) {
        m_prelistenSilence.assign(m_spec.size, 0);
        SDL_QueueAudio(m_prelisten, m_prelistenSilence.data(), m_spec.size);
    }
    SDL_QueueAudio(m_prelisten, sound, Uint32(bytes));
}
