#pragma once

#include <QList>
#include <cstdint>
#include <set>

// A stored action that runs when the incoming timecode reaches its frame.
struct TimecodeCue {
    int id = 0;
    int64_t frame = 0; // frames since 00:00:00:00 at the show's rate
    int action = 0;
    bool operator==(const TimecodeCue&) const = default;
};

// Which cues fire as the timecode goes on. A cue fires once, when the running timecode
// reaches it going forward, and again only after the timecode went back before it. A jump
// or a locate (a new timeline) fires nothing it passed over: what lies at or after where it
// landed waits, the rest was passed. A held timecode fires nothing.
class TimecodeCuePasses {
public:
    // The cues as stored; those kept keep whether they fired.
    void setCues(const QList<TimecodeCue>& cues);
    // The timecode now; the cues it fires, in the order of their frames.
    QList<TimecodeCue> advance(double frame, bool running, int timeline);

private:
    QList<TimecodeCue> m_cues;
    std::set<int> m_armed; // ids of the cues that fire when reached
    int m_timeline = -1;
    double m_frame = 0;
};
