#pragma once

#include "engine/colour_scale.h"
#include "engine/show_snapshot.h"
#include "media/player_types.h"
#include "media/sound_routing.h"
#include "show/channel_state.h"
#include "show/playlist_clip.h"

#include <QObject>
#include <QTimer>

class ChannelPlayout;
class LayerMix;
class Playlist;
class TFFPlayer;
class VideoSink;

// What loading does besides opening the clip, as the console's switches set it.
struct LoadOptions {
    bool playAfterLoad = false;  // "PLAY AFTER LOAD": a clip loaded starts at once
    bool repeatPlaylist = false; // "REPEAT PLAYLIST": the last clip's next clip is the first
    // What loading takes from the clip ("Preferences").
    bool aspectRatio = true;
    bool speed = true;
    bool filters = true;
    bool volume = true;
    int audioChannels = 2; // 6 with "Support 5.1"
    TVideoDriver videoDriver = vdDefault;
    TAudioDriver audioDriver = adDefault;
    bool stageActive = false;   // "STAGE ACTIVE"
    bool invertVolumes = false; // "INVERT": one channel's volume moves the other's the other way
};

// The rate a speed bar's position plays at: 1 at 0, up to 16 at 100, down to 1/16 at -100.
inline double playbackRate(int speed)
{
    return speed < 0 ? speed * 15.0 / 1600 + 1 : speed * 15.0 / 100 + 1;
}

// The aspect ratio a caption names ("Original": 0, "Fit": -1, "4:3" ...); none for another.
std::optional<float> aspectRatioValue(const QString& caption);

// The show on air: the two channels' players, what each holds and does, how each reaches
// the stage, and the stage on air. Every change is a signal of its own kind, sent only when
// something changed; snapshot() gives all of it at once. The console, the remotes, the show
// log and the state file follow it, and none of them reads a widget for it.
//
// Channels are 1 (Player A) and 2 (Player B). User-interface thread only, where the players
// deliver their reports.
class PlayoutEngine : public QObject {
    Q_OBJECT
public:
    static constexpr int MeterIntervalMs = 50;

    explicit PlayoutEngine(QObject* parent = nullptr);
    ~PlayoutEngine() override;

    TFFPlayer* player(int channel) const { return m_players[index(channel)]; }
    const ShowSnapshot& snapshot() const { return m_show; }
    // Cut and dissolve.
    LayerMix& mix() const { return *m_mix; }
    ChannelState& state() { return m_state; }
    const ChannelState& state() const { return m_state; }
    LoadOptions& options() { return m_options; }
    const LoadOptions& options() const { return m_options; }
    // The playlist a "NEXT CLIP" end takes its next clip from; none: the clip holds its last
    // picture.
    void setPlaylist(Playlist* playlist) { m_playlist = playlist; }
    Playlist* playlist() const { return m_playlist; }
    // Where the channel's pictures go from its next opening on.
    void setSink(int channel, VideoSink* sink) { m_sinks[index(channel)] = sink; }
    VideoSink* sink(int channel) const { return m_sinks[index(channel)]; }

    // Takes the clip into the channel with its stored settings and opens it at its start
    // point: paused unless "PLAY AFTER LOAD" is pressed or `keepPlaying`. False, with the
    // reason told (`refused`), when it cannot be loaded.
    bool load(int channel, const PlaylistClip& clip, bool keepPlaying = false);
    // The channel reset: empty, no clip, start point 0, neutral filters when loading takes
    // filters.
    void clear(int channel);
    // Takes these settings for the channel. A clip that plays takes the new filters from its
    // next picture on, without a gap, before and after any loop; in its last moment, when
    // no picture is left to decode, it is opened again at its position and plays on. One
    // paused or ended is opened again at its position, paused unless "PLAY AFTER LOAD" is
    // pressed (`armedOff` keeps the open handlers from running). When FFmpeg refuses the new
    // filters the operator is told why, the clip plays on as it was and the settings stay:
    // false. Without a file open the settings wait for the next opening.
    bool applyFilterSettings(int channel, const ClipSettings& wanted, bool armedOff);
    // The player plays, is paused or resumes a clip.
    bool clipOpen(int channel) const;
    // Stops both players, and they report nothing more (shutdown).
    void detachPlayers();
    // The level meters' sound hooks of both players run, or wait while a player is busy.
    void setLevelHooks(bool on);
    const ChannelSnapshot& channel(int channel) const { return m_show.channel(channel); }

    // The transport of a channel's clip, as the buttons, the script words and every remote
    // surface ask for it.
    // Plays on; the state shows at once, before the player's own report.
    void resume(int channel);
    // "PLAY": as resume, and a clip that ended plays again from the file's beginning (not
    // its start point).
    void play(int channel);
    void pause(int channel);
    void togglePause(int channel);
    // To the picture at that time (from the key picture before it), without waiting.
    void seek(int channel, qint64 microseconds);
    // Back to the file's beginning (not the start point); a paused clip stays paused.
    void restart(int channel);
    // The next picture, and the clip stays paused.
    void stepFrame(int channel);
    // Stops the player, waiting for it: the channel is reset and holds nothing any more.
    void stop(int channel);
    // The speed bar's position (0: normal speed) applied to the player. Normal speed seeks
    // the clip to where it is, so that its clocks meet again, unless `resync` is false (a
    // load, which replaces the clip: seeking it would show an earlier picture of it).
    void setSpeed(int channel, int speed, bool resync = true);
    void setFiltersOn(int channel, bool on);
    void setDeinterlace(int channel, bool on);
    // The pictures from now on in this aspect ratio (a caption of aspectRatioValue).
    void setAspectRatio(int channel, const QString& caption);
    // The clip's brightness, saturation or hue (the values of colour_scale), sent live into
    // the picture: the clip is not opened again.
    void setColour(int channel, ColourControl which, double value);

    // A clip taken into the channel, at its start point: the channel goes from the clip it
    // held straight to this one.
    void takeClip(int channel, int clip, const QString& title, std::optional<EndStatus> endStatus,
                  qint64 startPoint, qint64 length);
    // The channel holds no clip any more.
    void emptyChannel(int channel);
    // A clip renamed in the show: every channel holding it shows the new title.
    void renameClip(int clip, const QString& title);
    void setEndStatus(int channel, std::optional<EndStatus> endStatus);
    // The end status button: LOOP, LAST FRAME, BLACK, NEXT CLIP and round again; a channel
    // without one keeps none.
    void cycleEndStatus(int channel);

    void setPlay(int channel, ChannelPlay play);
    void setPosition(int channel, qint64 microseconds);

    // The ALPHA bar, 0..255: the clip's opacity, and the layer's while the channel is on air.
    void setOpacity(int channel, int opacity);
    void setLayerOpacity(int channel, int opacity);
    void setOffAir(int channel, bool off);
    // The volume bar, 0..100: the sound heard too while the channel is on air.
    void setVolume(int channel, int volume);
    // The player's sound, as the mix sets it.
    void setHeardVolume(int channel, int volume);
    // The channel's sound silenced or heard again, whatever its volume.
    void setMute(int channel, bool mute);
    // Where each channel's sound goes; "PFL".
    SoundRouting& sound() { return m_sound; }
    const SoundRouting& sound() const { return m_sound; }
    void setTransitionTime(int channel, int time);

    // The stage on air by its name; empty when none is.
    void setStageOnAir(const QString& name);
    // The incoming timecode as the console follows it.
    void setTimecode(const TimecodeSnapshot& timecode);

signals:
    // The clip, its title, its length or its end status.
    void clipChanged(int channel);
    void playChanged(int channel);
    void positionChanged(int channel);
    // Opacity, what the layer shows, off air, volume, mute, speed or transition time.
    void mixChanged(int channel);
    // The sound's meter (read every MeterIntervalMs) or "PFL".
    void soundChanged(int channel);
    void stageChanged();
    void timecodeChanged();
    // "FILTER ON", deinterlace, the aspect ratio or a colour adjustment.
    void pictureChanged(int channel);

    // The channel was reset: empty, or about to take a clip.
    void cleared(int channel);
    // The clip was taken into the channel and is about to open.
    void loading(int channel, const PlaylistClip& clip);
    // The player opened the channel's file.
    void opened(int channel, qint64 duration, int width, int height);
    // The clip was paused; its position is set.
    void cued(int channel);
    // The player stopped; `pictureKept` while a next clip or a re-opening follows.
    void playerStopped(int channel, bool pictureKept);
    // A clip ended that has an end action.
    void endActionDue(int action);
    // A load or a change was refused, and why; the show goes on as it was.
    void refused(const QString& text);
    // A fault during the show, while both channels play on.
    void fault(const QString& text);

private:
    static int index(int channel) { return channel == 2 ? 1 : 0; }
    ChannelSnapshot& at(int channel) { return m_show.channels[index(channel)]; }
    // Sets the value; when it changed, the channel's signal follows.
    template <typename T>
    void change(int channel, T ChannelSnapshot::*field, const T& value,
                void (PlayoutEngine::*signal)(int));

    void readMeters();

    TFFPlayer* m_players[2];
    SoundRouting m_sound;
    QTimer m_meters;
    ChannelPlayout* m_playouts[2];
    LayerMix* m_mix;
    VideoSink* m_sinks[2] = {};
    Playlist* m_playlist = nullptr;
    LoadOptions m_options;
    ChannelState m_state;
    ShowSnapshot m_show;
};
