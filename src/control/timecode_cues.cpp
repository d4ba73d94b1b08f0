/*
 * Decides which cues fire as the timecode moves, through the set of armed cue ids. setCues()
 * replaces the cues and keeps the armed state of unchanged ones. advance() re-arms cues lying
 * ahead of the new frame and, while running, fires and disarms the armed cues it has reached.
 */
#include "control/timecode_cues.h"

#include <algorithm>

void TimecodeCuePasses::setCues(const QList<TimecodeCue>& cues)
{
    std::set<int> armed;
    for (const TimecodeCue& cue : cues) {
        const auto kept = std::find_if(m_cues.cbegin(), m_cues.cend(), [&](const TimecodeCue& c) {
            return c.id == cue.id && c.frame == cue.frame;
        });
        // A cue with the same id and frame keeps its state. A new or moved cue is armed only if it
        // lies after the last frame seen, so one placed behind does not fire.
        if (kept != m_cues.cend() ? m_armed.count(cue.id) > 0 : cue.frame > m_frame)
            armed.insert(cue.id);
    }
    m_cues = cues;
    // The stable sort keeps the firing order by frame, and cues on the same frame keep their given
    // order.
    std::stable_sort(m_cues.begin(), m_cues.end(),
                     [](const TimecodeCue& a, const TimecodeCue& b) { return a.frame < b.frame; });
    m_armed = std::move(armed);
}

QList<TimecodeCue> TimecodeCuePasses::advance(double frame, bool running, int timeline)
{
    m_frame = frame;
    if (timeline != m_timeline) {
        m_timeline = timeline;
        m_armed.clear();
        // On a new timeline, a cue exactly where it landed stays armed and fires now.
        for (const TimecodeCue& cue : m_cues)
            if (double(cue.frame) >= frame)
                m_armed.insert(cue.id);
    } else {
        // A strict comparison, so a cue just fired on this frame is not re-armed.
        for (const TimecodeCue& cue : m_cues)
            if (double(cue.frame) > frame)
                m_armed.insert(cue.id); // gone back before it
    }
    QList<TimecodeCue> fired;
    if (!running)
        return fired;
    for (const TimecodeCue& cue : m_cues)
        if (double(cue.frame) <= frame && m_armed.erase(cue.id) > 0)
            fired.append(cue);
    return fired;
}
