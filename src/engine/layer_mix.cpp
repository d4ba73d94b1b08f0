/*
 * Carries out CUT and DISSOLVE by writing layer opacity, heard volume and off-air marks into the
 * owning PlayoutEngine. A cut sets the end values at once. A dissolve stores its start and target
 * values in a Dissolve, and that channel's DissolveTimer calls tick until it is over, when tick
 * writes the end values. The mix boxes choose whether picture, sound or both move.
 */
#include "engine/layer_mix.h"

#include "engine/dissolve_timer.h"
#include "engine/playout_engine.h"

LayerMix::LayerMix(PlayoutEngine& engine)
    : QObject(&engine)
    , m_engine(engine)
    , m_timers{new DissolveTimer(this), new DissolveTimer(this)}
{
    // The lambda binds each timer to its channel, so one tick method serves both timers.
    for (const int channel : {1, 2})
        connect(m_timers[index(channel)], &DissolveTimer::timeout, this,
                [this, channel] { tick(channel); });
}

void LayerMix::setMixes(int channel, bool video, bool audio)
{
    m_video[index(channel)] = video;
    m_audio[index(channel)] = audio;
}

bool LayerMix::dissolving(int channel) const
{
    return m_timers[index(channel)]->isActive();
}

void LayerMix::setGoingOff(int channel, bool off)
{
    // std::exchange hands back the old mark, so mixChanged goes out only when the mark flips.
    if (std::exchange(m_goingOff[index(channel)], off) != off)
        emit m_engine.mixChanged(channel);
}

void LayerMix::markOffAir(int channel, bool off)
{
    for (const int c : {1, 2}) {
        // Putting a channel on air touches only that channel, while taking it off also puts the
        // other one on: markOffAir(1, true) leaves channel 1 off and channel 2 on.
        if (c != channel && !off)
            continue;
        const bool down = c == channel && off;
        m_engine.setOffAir(c, down);
        setGoingOff(c, down);
    }
}

void LayerMix::cut(int channel)
{
    if (dissolving(1))
        return;
    if (!m_engine.options().stageActive) {
        m_engine.setOffAir(channel, false);
        return;
    }
    const ChannelSnapshot& now = m_engine.channel(channel);
    if (mixesVideo(channel)) {
        // A visible layer goes to 0 and off air, and a hidden one returns to the ALPHA bar's value
        // and on air: layerOpacity 255 gives 0 and off air.
        const bool off = now.layerOpacity > 0;
        m_engine.setLayerOpacity(channel, off ? 0 : now.opacity);
        markOffAir(channel, off);
    }
    if (mixesAudio(channel)) {
        const bool off = now.heardVolume > 0;
        markOffAir(channel, off);
        m_engine.setHeardVolume(channel, off ? 0 : now.volume);
    }
    emit cutMade(channel);
}

bool LayerMix::dissolve(int channel)
{
    if (!m_engine.options().stageActive) {
        setGoingOff(channel, false);
        return false;
    }
    const ChannelSnapshot& now = m_engine.channel(channel);
    if (dissolving(channel) || now.transitionTime == 0)
        return false;
    setGoingOff(channel, !now.offAir); // on air, it goes off
    m_dissolves[index(channel)] =
        Dissolve(now.layerOpacity, now.heardVolume, now.opacity, now.volume, mixesVideo(channel),
                 mixesAudio(channel), now.transitionTime);
    m_timers[index(channel)]->start();
    emit dissolveStarted(channel);
    return true;
}

void LayerMix::tick(int channel)
{
    const Dissolve& dissolve = m_dissolves[index(channel)];
    const qint64 now = m_timers[index(channel)]->tickNs();
    const bool video = mixesVideo(channel);
    const bool audio = mixesAudio(channel);
    // The mix boxes are read on every tick, so only what they choose now moves to the in-between
    // values of the Dissolve.
    if (!dissolve.over(now)) {
        if (video)
            m_engine.setLayerOpacity(channel, dissolve.opacity(now));
        if (audio)
            m_engine.setHeardVolume(channel, dissolve.volume(now));
        return;
    }
    m_timers[index(channel)]->stop();
    markOffAir(channel, dissolve.videoOut());
    // The end values are 0 for what goes out (videoOut, audioOut) and the ALPHA and volume bars'
    // values otherwise.
    const ChannelSnapshot& target = m_engine.channel(channel);
    if (video)
        m_engine.setLayerOpacity(channel, dissolve.videoOut() ? 0 : target.opacity);
    if (audio)
        m_engine.setHeardVolume(channel, dissolve.audioOut() ? 0 : target.volume);
    emit dissolveEnded(channel);
}

void LayerMix::stopDissolves()
{
    // The values stay where the last tick left them, and no off-air mark changes.
    for (const int channel : {1, 2}) {
        if (!dissolving(channel))
            continue;
        m_timers[index(channel)]->stop();
        emit dissolveEnded(channel);
    }
}
