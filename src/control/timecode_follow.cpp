/*
 * Drives one engine channel from the timecode each time follow() is called. It computes the target
 * position of the clip, then pauses or holds, seeks and resumes on a new timeline, or corrects
 * drift once a seek has settled. positionReported() supplies the moment of the engine's last
 * position, from which the shown position is extrapolated. seek() starts the settle time and asks
 * for the next drift to be measured as the seek's lead.
 */
#include "control/timecode_follow.h"

#include "engine/playout_engine.h"

#include <algorithm>
#include <cmath>

TimecodeFollow::TimecodeFollow(PlayoutEngine& engine)
    : m_engine(engine)
{
}

void TimecodeFollow::setChannel(int channel)
{
    m_channel = channel;
    // Forces the next follow() to seek, as for a new timeline.
    m_timeline = -1;
}

void TimecodeFollow::positionReported(int channel, int64_t nowUs)
{
    if (channel == m_channel)
        m_reportedUs = nowUs;
}

void TimecodeFollow::seek(int64_t targetUs, int64_t nowUs)
{
    m_engine.seek(m_channel, targetUs);
    m_settledUs = nowUs + int64_t(SettleMs) * 1000;
    m_measureLead = true;
}

void TimecodeFollow::follow(const TimecodeLock::Now& now, int64_t nowUs)
{
    if (m_channel == 0)
        return;
    const ChannelSnapshot& c = m_engine.channel(m_channel);
    // A channel with no clip, stopped, or with a clip lacking a timecode start is left alone.
    if (c.clip < 0 || c.play == ChannelPlay::Stopped || !m_starts.contains(c.clip))
        return;
    if (c.clip != m_clip) { // a clip taken in follows from where the timecode is
        m_clip = c.clip;
        m_timeline = -1;
    }
    const bool newTimeline = now.timeline != m_timeline;
    m_timeline = now.timeline;
    // For example, frame 1050 with start 1000 at 25 fps gives 50/25 s, which is 2000000 µs.
    const auto targetUs = int64_t((now.frame - double(m_starts.value(c.clip))) * 1e6 / m_fps);
    const bool running = now.running && now.state != TimecodeLockState::NoSignal;
    const bool playing = c.play == ChannelPlay::Playing;
    if (!running || targetUs < 0) {
        if (playing)
            m_engine.pause(m_channel);
        // While held, it seeks only on a new timeline. The clamp makes a target before the start
        // show the first picture.
        if (newTimeline)
            seek(std::clamp<int64_t>(targetUs, 0, c.length), nowUs);
        return;
    }
    if (targetUs >= c.length)
        return; // it ends as its end status says
    if (newTimeline || !playing) {
        // The seek asks ahead by the measured lead.
        seek(targetUs + m_leadUs, nowUs);
        if (!playing)
            m_engine.resume(m_channel);
        return;
    }
    if (nowUs < m_settledUs)
        return;
    // Estimates the picture on screen now from the last report and the time since.
    const int64_t shownUs = c.position + (nowUs - m_reportedUs);
    const int64_t errorUs = shownUs - targetUs;
    if (m_measureLead) {
        m_measureLead = false;
        // A seek landing 80 ms behind gives errorUs −80000, raising a lead of 0 to 80000, within 0
        // and MaxLeadUs.
        m_leadUs = std::clamp<int64_t>(m_leadUs - errorUs, 0, MaxLeadUs);
    }
    // At 25 fps, 80 ms is 2 frames, more than DriftFrames, so it seeks again.
    if (std::abs(double(errorUs)) * m_fps / 1e6 > DriftFrames)
        seek(targetUs + m_leadUs, nowUs);
}
