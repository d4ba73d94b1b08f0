#include "engine/channel_playout.h"

#include "engine/dissolve_timer.h"
#include "engine/layer_mix.h"
#include "engine/playlist.h"
#include "engine/playout_engine.h"
#include "engine/video_filter_text.h"
#include "media/ff_player.h"
#include "shared/media_time.h"
#include "shared/player_wait.h"
#include "show/clip_columns.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTimer>

ChannelPlayout::ChannelPlayout(PlayoutEngine& engine, int channel)
    : QObject(&engine)
    , m_engine(engine)
    , m_channel(channel)
    , m_chain(new DissolveTimer(this))
{
    connect(m_chain, &DissolveTimer::timeout, this, &ChannelPlayout::chainTick);
    TFFPlayer* p = player();
    p->OnFileOpen = [this](TFFPlayer*, int64_t duration, int width, int height, int&, int&) {
        fileOpened(duration, width, height);
    };
    p->OnPosition = [this](TFFPlayer*, int64_t pts) { positionReported(pts); };
    p->OnState = [this](TFFPlayer*, TPlayState state) { stateReported(state); };
    p->OnReadError = [this](TFFPlayer*, int64_t reached) { readFailed(reached); };
    p->OnLog = [this](TFFPlayer*, const QString& line) {
        qInfo().noquote() << QStringLiteral("Player %1:").arg(letter()) << line;
    };
}

TFFPlayer* ChannelPlayout::player() const
{
    return m_engine.player(m_channel);
}

ClipSettings& ChannelPlayout::settings() const
{
    return m_engine.state().clipSettings[m_channel];
}

ClipSettings ChannelPlayout::settingsOf(const PlaylistClip& clip) const
{
    ClipSettings s = clip.settings;
    if (!m_engine.options().filters)
        copyFilters(settings(), s); // the channel's own, as a reset leaves them
    return s;
}

bool ChannelPlayout::load(const PlaylistClip& clip, bool keepPlaying)
{
    const LoadOptions& options = m_engine.options();
    if (options.videoDriver == vdDirectDraw && !options.stageActive) {
        emit m_engine.refused(QStringLiteral("Stage not active."));
        return false;
    }
    if (!QFileInfo::exists(clip.file)) {
        emit m_engine.refused("Media not linked.\n" + clip.file);
        return false;
    }
    m_engine.setLevelHooks(false);
    const auto hooksOn = qScopeGuard([this] { m_engine.setLevelHooks(true); });
    clear(false);
    m_engine.setSpeed(m_channel, options.speed ? clip.speed : m_engine.channel(m_channel).speed,
                      false);
    m_engine.state().codice(m_channel) = clip.clip;
    settings() = settingsOf(clip);
    if (options.volume)
        m_engine.setVolume(m_channel, clip.volume);
    m_engine.takeClip(m_channel, clip.clip, clip.title, clip.endStatus, settings().FIn,
                      settings().FDuration);
    player()->setVerticalFlip(clip.verticalFlip);
    m_engine.setDeinterlace(m_channel, clip.deinterlace);
    m_engine.setTransitionTime(m_channel, clip.transitionTime);
    if (options.filters)
        m_engine.setOpacity(m_channel, settings().FAlpha);
    m_storedAspect = clip.aspectRatio;
    emit m_engine.loading(m_channel, clip);
    open(clip.file, keepPlaying);
    return true;
}

void ChannelPlayout::clear(bool empty)
{
    if (empty) {
        m_opening = Opening::None;
        m_chain->stop(); // an empty channel has no next clip to wait for
        if (m_engine.state().nextClipChannel == m_channel)
            m_engine.state().nextClipChannel = 0;
        m_engine.emptyChannel(m_channel);
    }
    m_engine.state().codice(m_channel) = -1;
    ClipSettings& s = settings();
    s.FIn = 0;
    s.FOut = 0;
    if (m_engine.options().filters)
        s.resetFilters();
    emit m_engine.cleared(m_channel);
}

OpenSettings ChannelPlayout::openSettings(const ClipSettings& clip, bool deinterlace) const
{
    OpenSettings open;
    open.deinterlace = deinterlace;
    open.videoFilters = m_engine.channel(m_channel).filtersOn ? videoFilterText(clip) : QString();
    open.audioChannels = m_engine.options().audioChannels;
    open.startTime = clip.FIn;
    return open;
}

void ChannelPlayout::open(const QString& file, bool keepPlaying)
{
    TFFPlayer* p = player();
    const LoadOptions& options = m_engine.options();
    const OpenSettings open = openSettings(settings(), m_engine.channel(m_channel).deinterlace);
    p->setDeinterlace(open.deinterlace);
    p->setVideoFilters(open.videoFilters);
    p->setAudioChannels(open.audioChannels);
    // Every renderer draws on the same surface and plays through SDL's default output; the
    // choice is kept on the player.
    p->VideoDriver = options.videoDriver;
    p->AudioDriver = options.audioDriver;
    const bool paused = !keepPlaying && !options.playAfterLoad;
    m_opening = paused ? Opening::Paused : Opening::Playing;
    p->Open(file, m_engine.sink(m_channel), paused);
    if (p->FileName().isEmpty()) { // it did not open: nothing plays
        m_opening = Opening::None;
        m_engine.setPlay(m_channel, ChannelPlay::Stopped);
    }
}

bool ChannelPlayout::applyFilterSettings(const ClipSettings& wanted, bool armedOff)
{
    TFFPlayer* p = player();
    const QString file = p->FileName();
    const ChannelSnapshot& channel = m_engine.channel(m_channel);
    const QString filters = channel.filtersOn ? videoFilterText(wanted) : QString();
    if (!file.isEmpty() && !filters.isEmpty()) {
        // The check an opening makes, before the clip on air is touched.
        p->setDeinterlace(channel.deinterlace);
        QString error;
        if (!p->CheckVideoFilters(filters, error)) {
            emit m_engine.refused(QStringLiteral("The filters were not applied: the clip plays "
                                                 "on as it was.\n%1")
                                      .arg(error));
            return false;
        }
    }
    settings() = wanted;
    // A clip on air plays on whatever happens below; one paused or ended stays so.
    const bool playing = !p->Paused() && (p->PlayState() == psPlay || p->PlayState() == psResume);
    if (file.isEmpty() || p->ChangeVideoFilters(filters))
        return true;
    const int64_t at = std::max<int64_t>(p->CurrentPTS(), 0); // -1 before a first picture
    m_engine.setLevelHooks(false);
    bool& armed = m_engine.state().handlersArmed;
    if (armedOff)
        armed = false;
    m_reopening = true;
    const auto done = qScopeGuard([this, &armed] {
        m_reopening = false;
        armed = true;
        m_engine.setLevelHooks(true);
    });
    open(file, playing);
    p->Seek(at, sfBackward | sfExact);
    return true;
}

void ChannelPlayout::fileOpened(int64_t duration, int width, int height)
{
    if (!m_engine.state().handlersArmed)
        return;
    m_engine.setLevelHooks(false);
    const auto hooksOn = qScopeGuard([this] { m_engine.setLevelHooks(true); });
    // The layer shows the clip as it was stored, not as the last clip was shown.
    if (width > 0 && m_engine.options().aspectRatio && aspectRatioValue(m_storedAspect))
        m_engine.setAspectRatio(m_channel, m_storedAspect);
    player()->setStartTime(settings().FIn);
    emit m_engine.opened(m_channel, duration, width, height);
}

void ChannelPlayout::positionReported(int64_t pts)
{
    const ClipSettings& s = settings();
    // The exact length comes once, at the end of the stream, before the end itself.
    m_loopingBack = pts == s.FDuration && m_engine.channel(m_channel).endStatus == EndStatus::Loop;
    if (m_loopingBack) {
        if (player()->PreparedFollowsOn()) // it goes round by itself
            QTimer::singleShot(0, this, &ChannelPlayout::takeLoopOver);
        else
            player()->Seek(s.FIn, sfBackward);
    }
    m_engine.setPosition(m_channel, pts);
    keepNextClipPrepared(pts);
}

void ChannelPlayout::keepNextClipPrepared(int64_t pts)
{
    TFFPlayer* p = player();
    const std::optional<EndStatus> endStatus = m_engine.channel(m_channel).endStatus;
    if (endStatus == EndStatus::Loop) {
        keepLoopPrepared(pts);
        return;
    }
    if (endStatus != EndStatus::NextClip || !m_engine.playlist()) {
        p->DropPrepared();
        return;
    }
    // In the clip's last ten seconds; not in its own first second, unless it ends soon: its
    // start comes first.
    const ClipSettings& s = settings();
    const int64_t left = s.FDuration - pts;
    if (left > 10000000 || (pts - s.FIn < 1000000 && left > 2000000))
        return;
    const std::optional<PlaylistClip> next = m_engine.playlist()->clipAfter(
        m_engine.state().codice(m_channel), m_engine.options().repeatPlaylist);
    if (!next) {
        p->DropPrepared();
        return;
    }
    const OpenSettings open = openSettings(settingsOf(*next), next->deinterlace);
    QString error;
    if (p->Prepare(next->file, m_engine.sink(m_channel), open, error,
                   loadChangesNothingOnAir(*next)) != TFFPlayer::Preparation::Failed) {
        m_toldUnprepared.clear();
        return;
    }
    if (std::exchange(m_toldUnprepared, next->file) == next->file)
        return;
    emit m_engine.fault(QStringLiteral("Player %1: the next clip \"%2\" cannot be opened; it "
                                       "is tried again when this clip ends.\n%3")
                            .arg(letter())
                            .arg(next->title, error));
}

void ChannelPlayout::keepLoopPrepared(int64_t pts)
{
    TFFPlayer* p = player();
    const ClipSettings& s = settings();
    // A file whose length is not the stored one never reports it: it does not loop.
    if (p->Duration() != s.FDuration) {
        p->DropPrepared();
        return;
    }
    const int64_t left = s.FDuration - pts;
    if (left > 10000000 || (pts - s.FIn < 1000000 && left > 2000000))
        return;
    OpenSettings open;
    open.deinterlace = p->Deinterlace();
    open.videoFilters = p->VideoFilters();
    open.audioChannels = p->AudioChannels();
    open.startTime = s.FIn;
    QString error;
    // One that cannot be prepared leaves the loop to a seek back at the end.
    p->Prepare(p->FileName(), m_engine.sink(m_channel), open, error, true);
}

void ChannelPlayout::takeLoopOver()
{
    TFFPlayer* p = player();
    if (!p->PreparedFollowsOn()) // stopped or loaded meanwhile
        return;
    if (PlayerWait::active() || !p->PreparedOnAir()) {
        QTimer::singleShot(5, this, &ChannelPlayout::takeLoopOver);
        return;
    }
    m_takingLoopOver = true;
    const auto done = qScopeGuard([this] { m_takingLoopOver = false; });
    p->TakeOverFollowingOn();
}

bool ChannelPlayout::loadChangesNothingOnAir(const PlaylistClip& next) const
{
    const LoadOptions& options = m_engine.options();
    const ClipSettings& now = settings();
    const ChannelSnapshot& channel = m_engine.channel(m_channel);
    if (next.settings.FNomeLayout != now.FNomeLayout || next.settings.FMonitor != now.FMonitor)
        return false;
    if (options.filters && next.settings.FAlpha != now.FAlpha)
        return false;
    if (options.volume && next.volume != channel.volume)
        return false;
    if (options.speed && next.speed != channel.speed)
        return false;
    if (next.verticalFlip != player()->VerticalFlip())
        return false;
    return !options.aspectRatio ||
           (aspectRatioValue(next.aspectRatio) && next.aspectRatio == channel.aspectRatio);
}

void ChannelPlayout::stateReported(TPlayState state)
{
    if (state == psStop && m_takingLoopOver)
        return; // the clip goes round: the opening before the loop's stops
    // An end shows only when the clip holds its last picture; a loop, a next clip or a
    // black end goes on to a state of its own.
    if (state != psEnd || endReached())
        showPlay(state);
    if (state == psStop) {
        m_engine.mix().stopDissolves();
        emit m_engine.playerStopped(m_channel, m_reopening);
    } else if (state == psPause)
        showCued();
}

void ChannelPlayout::showPlay(TPlayState state)
{
    if (state == psStop && m_opening != Opening::None)
        return; // what played before stops
    if (state == psPlay && m_opening == Opening::Paused)
        return; // opened paused: its first picture is not up yet
    if (state != psStop)
        m_opening = Opening::None;
    switch (state) {
    case psPlay:
    case psResume:
        m_engine.setPlay(m_channel, ChannelPlay::Playing);
        break;
    case psPause:
    case psStep:
        m_engine.setPlay(m_channel, ChannelPlay::Paused);
        break;
    case psEnd:
        m_engine.setPlay(m_channel, ChannelPlay::Ended);
        break;
    case psStop:
        m_engine.setPlay(m_channel, ChannelPlay::Stopped);
        break;
    }
}

void ChannelPlayout::readFailed(int64_t reached)
{
    emit m_engine.fault(QStringLiteral("Player %1: the clip \"%2\" cannot be read past %3 of %4 "
                                       "and ends there.\n%5")
                            .arg(letter())
                            .arg(m_engine.channel(m_channel).title, formatMediaTime(reached),
                                 formatMediaTime(settings().FDuration), player()->FileName()));
}

void ChannelPlayout::showCued()
{
    // A clip loaded paused reports no position: the operator still checks what goes on air.
    const int64_t at = player()->CurrentPTS() >= 0 ? player()->CurrentPTS() : settings().FIn;
    m_engine.setPosition(m_channel, at);
    emit m_engine.cued(m_channel);
}

bool ChannelPlayout::endReached()
{
    if (settings().FAzione2 != -1)
        emit m_engine.endActionDue(settings().FAzione2);
    const std::optional<EndStatus> status = m_engine.channel(m_channel).endStatus;
    if (status == EndStatus::Black) {
        player()->Stop(false);
        return false;
    }
    if (status != EndStatus::NextClip || !m_engine.playlist())
        return !std::exchange(m_loopingBack, false);
    m_engine.state().nextClipChannel = m_channel;
    m_chain->start();
    return false;
}

void ChannelPlayout::chainTick()
{
    if (PlayerWait::active()) // inside a player's opening: the next tick loads
        return;
    // The next clip follows on by itself: its first picture goes on screen before the load's
    // work here, which would hold up its paint.
    if (player()->PreparedFollowingOn())
        return;
    m_chain->stop();
    ChannelState& state = m_engine.state();
    const std::optional<PlaylistClip> next =
        m_engine.playlist()->clipAfter(state.codice(m_channel), m_engine.options().repeatPlaylist);
    // The chain goes on in the channel whose clip ended, whichever channel is selected: the
    // other channel's clip may be on air. Its layer holds the last picture until the next
    // clip's first one: no flash of its colour between two clips of a chain.
    m_reopening = true;
    if (next)
        load(*next, true);
    m_reopening = false;
    if (state.nextClipChannel == m_channel)
        state.nextClipChannel = 0;
    // A next clip that did not open leaves the channel stopped: its layer in its colour.
    if (player()->FileName().isEmpty())
        emit m_engine.playerStopped(m_channel, false);
}
