#pragma once

#include "control/timecode_lock.h"

#include <QHash>
#include <cstdint>

class PlayoutEngine;

// A channel that follows the incoming timecode: its clip, when it carries a timecode start,
// shows the picture at (timecode - start), playing while the timecode runs and held while
// it stops or has no signal. A new timeline (a jump believed, a locate, a lock) seeks; so
// does a channel that drifted more than DriftFrames off, at most once per SettleMs. A seek
// reaches its picture some time after it is asked for: that time, as the drift after a seek
// measures it, is asked ahead from then on. Before its start the clip holds its first
// picture; past its length it is left to end as it does.
class TimecodeFollow {
public:
    static constexpr double DriftFrames = 1.5;
    static constexpr int SettleMs = 500;
    static constexpr int64_t MaxLeadUs = 500000;

    explicit TimecodeFollow(PlayoutEngine& engine);

    // 0: none follows.
    void setChannel(int channel);
    int channel() const { return m_channel; }
    void setFramesPerSecond(double fps) { m_fps = fps; }
    // The clips' timecode starts, in frames.
    void setClipStarts(const QHash<int, int64_t>& starts) { m_starts = starts; }
    // The engine's position of the channel was reported at this moment.
    void positionReported(int channel, int64_t nowUs);
    // The timecode now; the channel follows it.
    void follow(const TimecodeLock::Now& now, int64_t nowUs);

private:
    void seek(int64_t targetUs, int64_t nowUs);

    PlayoutEngine& m_engine;
    int m_channel = 0;
    double m_fps = 25;
    QHash<int, int64_t> m_starts;
    int m_timeline = -1;
    int m_clip = -1;
    int64_t m_reportedUs = 0;   // when the channel's position was last reported
    int64_t m_settledUs = 0;    // no drift is looked at before
    int64_t m_leadUs = 0;       // how far ahead a seek asks
    bool m_measureLead = false; // the next drift measured follows a seek
};
