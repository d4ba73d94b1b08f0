#pragma once

#include "media/ffmpeg_types.h"
#include "media/sound_route.h"

#include <QString>
#include <QStringList>
#include <SDL2/SDL_audio.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class FrameQueue;
class MediaClock;
class PacketQueue;
struct LiveSettings;
namespace soundtouch {
class SoundTouch;
}

// Held while SDL's sound system is started and its devices opened, by every device of the
// process.
std::mutex& soundSystemLock();

// The sound of an opening on an SDL device. On SDL's sound thread it takes the decoded sound
// from its source's queue, converts it to the device's format, stretches it to the playback
// speed, applies volume and mute, and sets the source's audio clock from what the device has
// still to play. While paused, or with nothing decoded yet, the device plays silence.
//
// An opening that follows another (the next clip of a chain) shares its device: its source
// waits behind the one playing and takes over in the same callback, right after the last
// sample of the one before, so a chain of clips sounds without a gap or an overlap.
//
// The device is the player's route's (SoundRoute): its output, or the default device when
// that cannot be opened. The sound goes through the route's delay, its level to the route's
// meter, and, while the route pre-listens, the sound before the volume also to the pre-listen
// device. When the route changes, or a device goes away, reroute() opens the new device and
// the sound goes on there from the next buffer; the buffers converted stay, and so does the
// clock.
//
// Threads: open, follow, setPaused and leave on the sessions' threads, reroute on the route's
// (under the output's lock, which the callback holds as it runs); the rest of the state
// belongs to the sound thread. The devices are closed on threads of their own once the last
// session has let them go.
class SoundOutput {
public:
    struct Source {
        const void* owner; // the opening the sound is of
        FrameQueue& sounds;
        const PacketQueue& packets; // sound of another serial is dropped
        MediaClock& audioClock;
        MediaClock& externalClock; // follows the audio clock
        LiveSettings& live;
        const std::atomic<bool>& paused;
        const std::atomic<bool>& abort;
        int64_t startTime = 0; // the file's start, microseconds (for the hook's times)
        std::function<void(int64_t pts, uint8_t* samples, int bytes, int rate, int channels)> hook;
        std::function<void(const QString& line)> log;
        // Its stream is at its end and every frame of it has been taken.
        std::function<bool()> playedOut;
    };

    explicit SoundOutput(Source source);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    // Opens a device for this rate and channel count (it may take others), paused.
    bool open(int sampleRate, int channels, QString& error);
    // The channels the device plays.
    int channels() const { return m_spec.channels; }
    // `next` plays once the source playing now has played out (or has left); it replaces a
    // source that was waiting.
    void follow(const Source& next);
    // Pauses or resumes the device for `owner`: the source playing, or the one waiting when
    // none plays. Others' calls change nothing.
    void setPaused(const void* owner, bool paused);
    // Ends the use of `owner`'s queue; waits for the current callback. What was converted of
    // it still plays, then the waiting source (whose pause the device takes now).
    void leave(const void* owner);
    // Takes the route's target: the output device (again, when it went away) and the
    // pre-listen device, each opened before the one it replaces is let go.
    void reroute(const SoundRoute::Target& target);
    // The target is not what this output has, or one of its devices went away.
    bool needsReroute(const SoundRoute::Target& target);
    // The output devices (capture: the inputs) the sound system lists, by name.
    static QStringList deviceNames(bool capture = false);
    // Until every device given up has been closed (they are closed on threads of their own,
    // after they have played out): SDL's "disk" driver has written its file then.
    static void waitForClosedDevices();

private:
    static void callback(void* self, Uint8* stream, int length);
    void fill(Uint8* stream, int length);
    // The next sound frame converted into the buffer: its size in bytes, -1 when none. The
    // waiting source takes over here when the one playing has played out or has left.
    int decodeNext();
    int decodeFrom(const Source& source);
    // The sound of `bytes` after the route's delay (the delay line's content before it).
    void delay(Uint8* stream, int bytes);
    void sendToPrelisten(const uint8_t* sound, int bytes);
    void close();

    std::mutex m_lock;    // the state the callback uses, and the devices it sends to
    std::mutex m_routing; // one reroute at a time
    std::optional<Source> m_source;
    std::optional<Source> m_next;
    bool m_paused = true; // the device plays silence
    LiveSettings& m_live; // the player's: the same for every source
    SoundRoute& m_route;
    SDL_AudioDeviceID m_device = 0;
    QString m_asked; // the output asked for (the device may be the default instead)
    SDL_AudioDeviceID m_prelisten = 0;
    QString m_prelistenAsked;
    bool m_prelistening = false;
    SDL_AudioSpec m_spec{};
    std::vector<uint8_t> m_delayLine;
    size_t m_delayAt = 0;
    std::vector<uint8_t> m_prelistenSilence;
    SwrContextPtr m_resampler;
    int m_resamplerFormat = -1, m_resamplerRate = 0, m_resamplerChannels = 0;
    std::vector<uint8_t> m_buffer;
    int m_bufferIndex = 0;
    double m_bufferPts = NAN; // end of the buffered sound, seconds
    int m_bufferSerial = -1;
    std::unique_ptr<soundtouch::SoundTouch> m_stretch;
    std::vector<float> m_stretchIn, m_stretchOut;
};
