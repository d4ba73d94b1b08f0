/*
 * Holds the two players and the show snapshot that every surface reads, and turns each transport,
 * mix and picture request into a player call plus a snapshot change. Loading, clearing and filter
 * changes go to each channel's ChannelPlayout, and cut and dissolve go to LayerMix; both write
 * back through the public setters. Every snapshot write passes through change(), which emits the
 * field's signal only when the value differs. A timer samples the sound meters into the snapshot.
 */
#include "engine/playout_engine.h"

#include "engine/channel_playout.h"
#include "engine/layer_mix.h"
#include "media/ff_player.h"
#include "media/media_clock.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

std::optional<float> aspectRatioValue(const QString& caption)
{
    // The two tables are parallel, so a caption's index picks its value: "16:9" sits at 3 and
    // gives 1.7777778. The match is exact, and any other caption gives none.
    static const QStringList captions = {"Original", "Fit", "4:3", "16:9", "1.85:1", "2.35:1"};
    static constexpr float values[] = {0.0f, -1.0f, 1.3333334f, 1.7777778f, 1.85f, 2.35f};
    const auto at = captions.indexOf(caption);
    if (at < 0)
        return std::nullopt;
    return values[at];
}

// m_players is declared before m_sound, so both players exist by the time their sound routes are
// handed to SoundRouting.
PlayoutEngine::PlayoutEngine(QObject* parent)
    : QObject(parent)
    , m_players{new TFFPlayer(this), new TFFPlayer(this)}
    , m_sound(m_players[0]->soundRoute(), m_players[1]->soundRoute())
{
    for (const int channel : {1, 2}) {
        player(channel)->Tag = channel;
        player(channel)->setObjectName(channel == 1 ? "vA" : "vB");
        m_playouts[index(channel)] = new ChannelPlayout(*this, channel);
        // Each player starts at the snapshot's heard volume, which is 100 by default.
        player(channel)->setAudioVolume(at(channel).heardVolume);
    }
    m_mix = new LayerMix(*this);
    // PFL switched in SoundRouting is mirrored into the snapshot and reported as soundChanged.
    connect(&m_sound, &SoundRouting::prelisteningChanged, this, [this](int channel, bool on) {
        change(channel, &ChannelSnapshot::prelistening, on, &PlayoutEngine::soundChanged);
    });
    m_meters.setInterval(MeterIntervalMs);
    connect(&m_meters, &QTimer::timeout, this, &PlayoutEngine::readMeters);
    m_meters.start();
}

void PlayoutEngine::readMeters()
{
    // Rounding to a tenth keeps meter jitter from emitting: -12.34 and -12.31 both store -12.3, so
    // the second reading sends nothing.
    const auto tenths = [](double value) { return std::round(value * 10) / 10; };
    const double now = MediaClock::now();
    for (const int channel : {1, 2}) {
        const SoundMeter::Reading meter = player(channel)->soundRoute().meter().reading(now);
        ChannelSnapshot& c = at(channel);
        // The whole channel is copied, so a change in any of the four readings is caught by one
        // comparison.
        const ChannelSnapshot was = c;
        c.level = tenths(meter.level);
        c.peak = tenths(meter.peak);
        c.clipped = meter.clipped;
        c.loudness = tenths(meter.loudness);
        if (!(c == was))
            emit soundChanged(channel);
    }
}

PlayoutEngine::~PlayoutEngine()
{
    detachPlayers(); // the channels go with the engine
}

void PlayoutEngine::detachPlayers()
{
    for (TFFPlayer* player : m_players) {
        // The handlers are cleared before Stop, so any report the stop causes finds no handler.
        player->OnFileOpen = nullptr;
        player->OnPosition = nullptr;
        player->OnState = nullptr;
        player->OnReadError = nullptr;
        player->Stop(true);
    }
}

bool PlayoutEngine::load(int channel, const PlaylistClip& clip, bool keepPlaying)
{
    return m_playouts[index(channel)]->load(clip, keepPlaying);
}

void PlayoutEngine::clear(int channel)
{
    m_playouts[index(channel)]->clear(true);
}

bool PlayoutEngine::applyFilterSettings(int channel, const ClipSettings& wanted, bool armedOff)
{
    return m_playouts[index(channel)]->applyFilterSettings(wanted, armedOff);
}

bool PlayoutEngine::clipOpen(int channel) const
{
    const TPlayState played = player(channel)->PlayState();
    // psEnd, and any state other than these three, counts as not open.
    return played == psPlay || played == psPause || played == psResume;
}

void PlayoutEngine::setLevelHooks(bool on)
{
    for (TFFPlayer* player : m_players)
        player->setAudioHook(on);
}

template <typename T>
void PlayoutEngine::change(int channel, T ChannelSnapshot::*field, const T& value,
                           void (PlayoutEngine::*signal)(int))
{
    T& now = at(channel).*field;
    // Equal values return before the write, so repeating a set sends no signal. The signal is
    // called through its member pointer on this engine.
    if (now == value)
        return;
    now = value;
    emit(this->*signal)(channel);
}

void PlayoutEngine::resume(int channel)
{
    player(channel)->Resume();
    // The snapshot says Playing at once, without waiting for the player's state report.
    setPlay(channel, ChannelPlay::Playing);
}

void PlayoutEngine::play(int channel)
{
    // An ended clip is rewound to 0 first, so resuming starts from the file's beginning.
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
    clear(channel);
}

void PlayoutEngine::takeClip(int channel, int clip, const QString& title,
                             std::optional<EndStatus> endStatus, qint64 startPoint, qint64 length)
{
    ChannelSnapshot& c = at(channel);
    // The four clip fields change together and send at most one clipChanged. The start point goes
    // through setPosition, which sends positionChanged on its own.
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
    // -1, an empty title, no end status and zero start point and length are the snapshot's empty
    // values.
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
    // The next entry wraps around: NextClip at 3 gives (3 + 1) % 4 = 0, which is Loop. A status
    // not in the table is found at 4 and gives 1, which is LastFrame.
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
    // The bar's value is kept in the channel's clip settings as FAlpha as well as in the snapshot.
    m_state.clipSettings[channel].FAlpha = opacity;
    change(channel, &ChannelSnapshot::opacity, opacity, &PlayoutEngine::mixChanged);
    // While off air, the layer stays where cut or dissolve put it, and the bar's value waits in
    // opacity until the channel comes on.
    if (!at(channel).offAir)
        setLayerOpacity(channel, opacity);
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
    if (!at(channel).offAir)
        setHeardVolume(channel, volume);
    const int other = channel == 1 ? 2 : 1;
    // INVERT mirrors the other bar, and the recursion stops after one step: 30 sets the other
    // channel to 70, and that call finds this one already at 100 - 70 = 30.
    if (m_options.invertVolumes && at(other).volume != 100 - volume)
        setVolume(other, 100 - volume);
}

void PlayoutEngine::setHeardVolume(int channel, int volume)
{
    // The player is set even when the snapshot already holds this value.
    player(channel)->setAudioVolume(volume);
    change(channel, &ChannelSnapshot::heardVolume, volume, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setMute(int channel, bool mute)
{
    player(channel)->setMute(mute);
    change(channel, &ChannelSnapshot::mute, mute, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setSpeed(int channel, int speed, bool resync)
{
    TFFPlayer* p = player(channel);
    // Normal speed plays at rate 1 on the audio clock, and any other position uses an external
    // clock: 50 plays at 50 * 15 / 100 + 1 = 8.5.
    if (speed == 0) {
        p->setPlaybackSpeed(1.0);
        p->setSyncType(stAudio);
        if (resync)
            p->Seek(p->CurrentPTS());
    } else {
        p->setPlaybackSpeed(playbackRate(speed));
        p->setSyncType(stExternal);
    }
    change(channel, &ChannelSnapshot::speed, speed, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setFiltersOn(int channel, bool on)
{
    change(channel, &ChannelSnapshot::filtersOn, on, &PlayoutEngine::pictureChanged);
}

void PlayoutEngine::setDeinterlace(int channel, bool on)
{
    change(channel, &ChannelSnapshot::deinterlace, on, &PlayoutEngine::pictureChanged);
}

void PlayoutEngine::setAspectRatio(int channel, const QString& caption)
{
    // An unknown caption leaves the player's ratio as it was, but the caption is still recorded.
    if (const std::optional<float> value = aspectRatioValue(caption))
        player(channel)->setAspectRatio(*value);
    change(channel, &ChannelSnapshot::aspectRatio, caption, &PlayoutEngine::pictureChanged);
}

void PlayoutEngine::setColour(int channel, ColourControl which, double value)
{
    ClipSettings& clip = m_state.clipSettings[channel];
    // This is a reference to the stored field, so the channel keeps the value whatever the filter
    // command does.
    double& kept = which == ColourControl::Brightness   ? clip.FBrightness
                   : which == ColourControl::Saturation ? clip.FSaturation
                                                        : clip.FHue;
    const bool changed = kept != value;
    kept = value;
    // A channel that plays without filters has no "hue" filter: the command fails unheard.
    const char* command = which == ColourControl::Brightness   ? "b"
                          : which == ColourControl::Saturation ? "s"
                                                               : "H";
    // The command goes out even when the value is unchanged, and pictureChanged only when the
    // stored value differed. 15 significant digits carry the value to the filter without the
    // two-decimal rounding of the filter text.
    player(channel)->SendVideoFilterCommand("hue", command, QString::number(value, 'g', 15), 0);
    if (changed)
        emit pictureChanged(channel);
}

void PlayoutEngine::setTransitionTime(int channel, int time)
{
    change(channel, &ChannelSnapshot::transitionTime, time, &PlayoutEngine::mixChanged);
}

void PlayoutEngine::setStageOnAir(const QString& name)
{
    // An unchanged name or timecode sends nothing, as with the channel fields.
    if (m_show.stage == name)
        return;
    m_show.stage = name;
    emit stageChanged();
}

void PlayoutEngine::setTimecode(const TimecodeSnapshot& timecode)
{
    if (m_show.timecode == timecode)
        return;
    m_show.timecode = timecode;
    emit timecodeChanged();
}
