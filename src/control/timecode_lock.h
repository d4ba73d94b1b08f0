#pragma once

#include <QString>
#include <cstdint>

// How the incoming timecode is held: following its signal, running on by itself through a
// dropout, or without one.
enum class TimecodeLockState { NoSignal, Locked, Freewheel };

// "NO SIGNAL", "LOCKED", "FREEWHEEL": the console's and the remotes' word for it.
QString lockStateWord(TimecodeLockState state);

// The incoming timecode as a steady timeline. Each reading names the frame that started at
// a moment (microseconds on one steady clock); between readings, and through a dropout up to
// the freewheel time, the timecode runs on at the rate. The first reading locks at once (a
// label is only read whole: MTC's eight pieces in turn, LTC's sync word). A reading within
// a frame and a half of where the timecode is goes on the timeline; one further off is
// believed only when the next reading agrees with it (a jump), so that one bad label
// neither moves nor stops anything. A locate (MTC's full frame) is believed at once and
// holds there. A label that repeats holds the timecode: the source stopped.
//
// Within one timeline the timecode never goes back: a reading that comes a little late does
// not move it back, so that nothing passed is passed again. Every new timeline (the first
// lock, a jump, a locate, a lock after NO SIGNAL) counts one up in `timeline`.
class TimecodeLock {
public:
    // No reading for this many frames: the signal has dropped (a lost MTC piece takes eight
    // more, two frames, to be read again).
    static constexpr double GapFrames = 4;
    // A reading this many frames or fewer off the timecode goes on the timeline.
    static constexpr double ToleranceFrames = 1.5;

    struct Now {
        TimecodeLockState state = TimecodeLockState::NoSignal;
        double frame = 0; // frames since 00:00:00:00, with the part of the frame run
        bool running = false;
        int timeline = 0;
    };

    void setFramesPerSecond(double fps) { m_fps = fps; }
    void setFreewheelMs(int ms) { m_freewheelUs = int64_t(ms) * 1000; }

    // The source's clock stood at `frame` (MTC reads in quarter frames) at `atUs`.
    void reading(double frame, int64_t atUs);
    void locate(int64_t frame, int64_t atUs);
    // Where the timecode is at this moment (not before the last reading's).
    Now at(int64_t nowUs);
    // Back to NO SIGNAL (the source changed or was switched off).
    void reset();

private:
    double runFrom(double frame, int64_t fromUs, int64_t toUs) const;
    void newTimeline(double frame, int64_t atUs, bool running);

    double m_fps = 25;
    int64_t m_freewheelUs = 2000000;
    TimecodeLockState m_state = TimecodeLockState::NoSignal;
    double m_anchor = 0; // the timecode at m_anchorUs
    int64_t m_anchorUs = 0;
    bool m_running = false;
    int64_t m_lastReadingUs = 0;
    int64_t m_lastFrame = -1;    // the label last read
    bool m_hasCandidate = false; // a reading off the timeline, waiting for the next
    int64_t m_candidate = 0;
    int64_t m_candidateUs = 0;
    double m_shown = 0; // the latest timecode given on this timeline
    int m_timeline = 0;
};
