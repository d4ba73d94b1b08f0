/*
 * Keeps a channel's anchor (position in seconds, the moment in ms, and the rate) in step with the
 * player. reported() stores the latest report and its time, then runs follow(). follow() moves the
 * anchor when the channel starts or stops, when the position changed without a report, or when the
 * report strays from the anchor's projection. takeReported() sets the anchor on the last report.
 */
#include "control/position_anchor.h"

#include "engine/playout_engine.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
double positionOf(const ChannelSnapshot& channel)
{
    // Negative positions count as 0; the division turns the engine's position into seconds.
    return std::max<qint64>(channel.position, 0) / 1e6;
}
double rateOf(const ChannelSnapshot& channel)
{
    return channel.play == ChannelPlay::Playing ? playbackRate(channel.speed) : 0.0;
}
} // namespace

bool PositionAnchor::reported(const ChannelSnapshot& channel, qint64 nowMs)
{
    m_reported = positionOf(channel);
    m_reportedAtMs = nowMs;
    return follow(channel, nowMs);
}

bool PositionAnchor::follow(const ChannelSnapshot& channel, qint64 nowMs)
{
    // A load or a seek counts as a fresh report made now.
    if (positionOf(channel) != m_reported) { // moved without a report: a load or a seek
        m_reported = positionOf(channel);
        m_reportedAtMs = nowMs;
    }
    if (rateOf(channel) != rate) { // it starts or stops moving now
        position = m_reported;
        atMs = nowMs;
        rate = rateOf(channel);
        m_offBefore = false;
        return true;
    }
    // This is the distance between the last report and where the anchor projects to at the moment
    // of that report.
    const double off =
        std::abs(m_reported - (position + rate * double(m_reportedAtMs - atMs) / 1000));
    if (rate == 0) {
        // A stopped channel is moved on any change above half a millisecond.
        if (off <= 0.0005)
            return false;
        takeReported(channel);
        return true;
    }
    // Drift must show on two reports in a row before the anchor moves. For example, with the
    // anchor at 10 s and rate 1, a report of 11.05 s one second later is 0.05 off: the first such
    // report only sets m_offBefore, and the second moves the anchor.
    const bool wasOff = std::exchange(m_offBefore, off > Drift);
    if (off <= Jump && !(wasOff && m_offBefore))
        return false;
    takeReported(channel);
    return true;
}

void PositionAnchor::takeReported(const ChannelSnapshot& channel)
{
    position = m_reported;
    // The anchor takes the report's own time, not nowMs, so the projection from it stays exact.
    atMs = m_reportedAtMs;
    rate = rateOf(channel);
    m_offBefore = false;
}
