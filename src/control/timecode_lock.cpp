/*
 * Turns timecode readings into a steady frame estimate. reading() re-anchors on readings near the
 * prediction, and a jump is believed only when a second reading agrees with a first outlier. at()
 * extrapolates from the anchor, freewheels through short silences and holds after longer ones.
 * Each new timeline increments a counter that followers compare.
 */
#include "control/timecode_lock.h"

#include <algorithm>
#include <cmath>

QString lockStateWord(TimecodeLockState state)
{
    switch (state) {
    case TimecodeLockState::Locked:
        return QStringLiteral("LOCKED");
    case TimecodeLockState::Freewheel:
        return QStringLiteral("FREEWHEEL");
    case TimecodeLockState::NoSignal:
        break;
    }
    return QStringLiteral("NO SIGNAL");
}

double TimecodeLock::runFrom(double frame, int64_t fromUs, int64_t toUs) const
{
    // For example, frame 100 after 0.5 s at 25 fps gives 112.5.
    return frame + double(toUs - fromUs) * m_fps / 1e6;
}

void TimecodeLock::newTimeline(double frame, int64_t atUs, bool running)
{
    m_anchor = frame;
    m_anchorUs = atUs;
    m_running = running;
    m_shown = frame;
    m_hasCandidate = false;
    // Any discontinuity bumps the counter, which tells followers to seek.
    ++m_timeline;
}

void TimecodeLock::reading(double frame, int64_t atUs)
{
    // A reading equal to the last means the source holds, so running becomes false below.
    const bool repeated = frame == m_lastFrame;
    m_lastFrame = frame;
    m_lastReadingUs = atUs;
    // The first reading after silence starts a timeline at once, as running.
    if (m_state == TimecodeLockState::NoSignal) {
        m_state = TimecodeLockState::Locked;
        newTimeline(frame, atUs, true);
        return;
    }
    m_state = TimecodeLockState::Locked;
    const double expected = m_running ? runFrom(m_anchor, m_anchorUs, atUs) : m_anchor;
    // From a hold, the source starts where it held: MTC's first label is two frames on.
    const double ahead = m_running ? ToleranceFrames : ToleranceFrames + 2;
    const double off = frame - expected;
    // Within the tolerance of the prediction, the reading becomes the anchor and any pending
    // candidate is dropped.
    if (off >= -ToleranceFrames && off <= ahead) {
        m_hasCandidate = false;
        m_anchor = frame;
        m_anchorUs = atUs;
        m_running = !repeated;
        return;
    }
    // The candidate, projected to now, must match this reading within the tolerance: two readings
    // agreeing on the new line make the jump believed.
    if (m_hasCandidate && std::abs(double(frame) - runFrom(double(m_candidate), m_candidateUs,
                                                           atUs)) <= ToleranceFrames) {
        newTimeline(double(frame), atUs, !repeated);
        return;
    }
    // A lone outlier is only remembered, and the anchor stays.
    m_hasCandidate = true;
    m_candidate = frame;
    m_candidateUs = atUs;
}

void TimecodeLock::locate(int64_t frame, int64_t atUs)
{
    m_lastFrame = double(frame);
    m_lastReadingUs = atUs;
    m_state = TimecodeLockState::Locked;
    // A locate is held until readings run it.
    newTimeline(double(frame), atUs, false);
}

TimecodeLock::Now TimecodeLock::at(int64_t nowUs)
{
    if (m_state != TimecodeLockState::NoSignal) {
        const int64_t silentUs = nowUs - m_lastReadingUs;
        const auto gapUs = int64_t(GapFrames * 1e6 / m_fps);
        if (silentUs > gapUs) {
            // A running source keeps extrapolating through silence up to the gap plus the
            // freewheel time.
            if (m_running && silentUs <= gapUs + m_freewheelUs) {
                m_state = TimecodeLockState::Freewheel;
            } else {
                // Held where it stopped: at the end of the freewheel, or at its last label.
                if (m_running)
                    m_anchor = std::max(m_shown, runFrom(m_anchor, m_anchorUs,
                                                         m_lastReadingUs + gapUs + m_freewheelUs));
                // The anchor time is moved to now so a held anchor is not extrapolated from an old
                // moment.
                m_anchorUs = nowUs;
                m_running = false;
                m_hasCandidate = false;
                m_state = TimecodeLockState::NoSignal;
            }
        }
    }
    double frame = m_running ? runFrom(m_anchor, m_anchorUs, nowUs) : m_anchor;
    // While running the frame never goes back; m_shown keeps the floor for the next call.
    if (m_running && frame < m_shown)
        frame = m_shown; // a late reading never takes it back
    m_shown = frame;
    return {m_state, frame, m_running, m_timeline};
}

void TimecodeLock::reset()
{
    m_state = TimecodeLockState::NoSignal;
    m_running = false;
    m_hasCandidate = false;
    // The next reading starts a new timeline through the NoSignal branch.
    m_lastFrame = -1;
}
