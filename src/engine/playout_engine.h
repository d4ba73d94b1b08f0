#pragma once

#include "engine/show_snapshot.h"

#include <QObject>

class TFFPlayer;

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
    explicit PlayoutEngine(QObject* parent = nullptr);
    ~PlayoutEngine() override;

    TFFPlayer* player(int channel) const { return m_players[index(channel)]; }
    const ShowSnapshot& snapshot() const { return m_show; }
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
    // Stops the player, waiting for it: the channel holds nothing any more.
    void stop(int channel);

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

    void setOpacity(int channel, int opacity);
    void setLayerOpacity(int channel, int opacity);
    void setOffAir(int channel, bool off);
    void setVolume(int channel, int volume);
    // The channel's sound silenced or heard again, whatever its volume.
    void setMute(int channel, bool mute);
    void setSpeed(int channel, int speed);
    void setTransitionTime(int channel, int time);

    // The stage on air by its name; empty when none is.
    void setStageOnAir(const QString& name);

signals:
    // The clip, its title, its length or its end status.
    void clipChanged(int channel);
    void playChanged(int channel);
    void positionChanged(int channel);
    // Opacity, what the layer shows, off air, volume, mute, speed or transition time.
    void mixChanged(int channel);
    void stageChanged();

private:
    static int index(int channel) { return channel == 2 ? 1 : 0; }
    ChannelSnapshot& at(int channel) { return m_show.channels[index(channel)]; }
    // Sets the value; when it changed, the channel's signal follows.
    template <typename T>
    void change(int channel, T ChannelSnapshot::*field, const T& value,
                void (PlayoutEngine::*signal)(int));

    TFFPlayer* m_players[2];
    ShowSnapshot m_show;
};
