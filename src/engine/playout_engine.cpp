#include "engine/playout_engine.h"

#include "media/ff_player.h"

#include <algorithm>

PlayoutEngine::PlayoutEngine(QObject* parent)
    : QObject(parent)
    , m_players{new TFFPlayer(this), new TFFPlayer(this)}
{
    for (const int channel : {1, 2}) {
        player(channel)->Tag = channel;
        player(channel)->setObjectName(channel == 1 ? "vA" : "vB");
    }
}

PlayoutEngine::~PlayoutEngine() = default;

template <typename T>
void PlayoutEngine::change(int channel, T ChannelSnapshot::*field, const T& value,
                           void (PlayoutEngine::*signal)(int))
{
    T& now = at(channel).*field;
    if (now == value)
        return;
    now = value;
    emit(this->*signal)(channel);
}

void PlayoutEngine::resume(int channel)
{
    player(channel)->Resume();
    setPlay(channel, ChannelPlay::Playing);
}

void PlayoutEngine::play(int channel)
{
    if (player(channel)->PlayState() == psEnd)
        player(channel)->Seek(0, sfBackward);
    resume(channel);
}

void PlayoutEngine::pause(int channel)
{
    player(channel)->Pause();
}

void PlayoutEngine::togglePause(int channel)
{
    player(channel)->TogglePause();
}

void PlayoutEngine::seek(int channel, qint64 microseconds)
{
    player(channel)->Seek(microseconds, sfBackward | sfExact);
}

void PlayoutEngine::restart(int channel)
{
    player(channel)->Seek(0, sfBackward);
}

void PlayoutEngine::stepFrame(int channel)
{
    player(channel)->Pause();
    player(channel)->StepToNextFrame();
}

void PlayoutEngine::stop(int channel)
{
    player(channel)->Stop(true);
    emptyChannel(channel);
}

void PlayoutEngine::takeClip(int channel, int clip, const QString& title,
                             std::optional<EndStatus> endStatus, qint64 startPoint, qint64 length)
{
    ChannelSnapshot& c = at(channel);
    const bool changed =
        c.clip != clip || c.title != title || c.endStatus != endStatus || c.length != length;
    c.clip = clip;
    c.title = title;
    c.endStatus = endStatus;
    c.length = length;
    if (changed)
        emit clipChanged(channel);
    setPosition(channel, startPoint);
}

void PlayoutEngine::emptyChannel(int channel)
{
    takeClip(channel, -1, {}, std::nullopt, 0, 0);
    setPlay(channel, ChannelPlay::Stopped);
}

void PlayoutEngine::renameClip(int clip, const QString& title)
{
    for (const int channel : {1, 2})
        if (clip != -1 && at(channel).clip == clip)
            change(channel, &ChannelSnapshot::title, title, &PlayoutEngine::clipChanged);
}

void PlayoutEngine::setEndStatus(int channel, std::optional<EndStatus> endStatus)
{
    change(channel, &ChannelSnapshot::endStatus, endStatus, &PlayoutEngine::clipChanged);
}

void PlayoutEngine::cycleEndStatus(int channel)
{
    static constexpr EndStatus cycle[] = {EndStatus::Loop, EndStatus::LastFrame, EndStatus::Black,
                                          EndStatus::NextClip};
    const std::optional<EndStatus> now = at(channel).endStatus;
    if (!now)
        return;
    const auto it = std::find(std::begin(cycle), std::end(cycle), *now);
    setEndStatus(channel, cycle[(it - std::begin(cycle) + 1) % std::size(cycle)]);
}

void PlayoutEngine::setPlay(int channel, ChannelPlay play)
{
    change(channel, &ChannelSnapshot::play, play, &PlayoutEngine::playChanged);
}

void PlayoutEngine::setPosition(int channel, qint64 microseconds)
{
    change(channel, &ChannelSnapshot::position, microseconds, &PlayoutEngine::positionChanged);
}

void PlayoutEngine::setOpacity(int channel, int opacity)
{
    change(channel, &ChannelSnapshot::opacity, opacity, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setLayerOpacity(int channel, int opacity)
{
    change(channel, &ChannelSnapshot::layerOpacity, opacity, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setOffAir(int channel, bool off)
{
    change(channel, &ChannelSnapshot::offAir, off, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setVolume(int channel, int volume)
{
    change(channel, &ChannelSnapshot::volume, volume, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setMute(int channel, bool mute)
{
    player(channel)->setMute(mute);
    change(channel, &ChannelSnapshot::mute, mute, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setSpeed(int channel, int speed)
{
    change(channel, &ChannelSnapshot::speed, speed, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setTransitionTime(int channel, int time)
{
    change(channel, &ChannelSnapshot::transitionTime, time, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setStageOnAir(const QString& name)
{
    if (m_show.stage == name)
        return;
    m_show.stage = name;
    emit stageChanged();
}
