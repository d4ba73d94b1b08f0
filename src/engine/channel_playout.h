#pragma once

#include "media/player_types.h"
#include "show/playlist_clip.h"

#include <QObject>

class DissolveTimer;
class PlayoutEngine;
class TFFPlayer;

// One channel's clips through its player: loading a clip with its settings, opening it, the
// player's reports, and what follows the clip's end: its last picture, black, a loop without
// a gap, or the playlist's next clip, kept opened ahead so that it follows on at once.
//
// Owned by the engine, one per channel; user-interface thread only.
class ChannelPlayout : public QObject {
    Q_OBJECT
public:
    ChannelPlayout(PlayoutEngine& engine, int channel);

    // Takes the clip into the channel with its stored settings and opens it: paused unless
    // "PLAY AFTER LOAD" is pressed or `keepPlaying`. False, with the reason told, when it
    // cannot be loaded.
    bool load(const PlaylistClip& clip, bool keepPlaying);
    // The channel reset: no clip, start point 0, neutral filters when loading takes filters.
    // `empty`: it holds nothing now (a load goes from the clip it held straight to the next).
    void clear(bool empty);
    // Opens the file with the channel's settings.
    void open(const QString& file, bool keepPlaying);
    // See PlayoutEngine::applyFilterSettings.
    bool applyFilterSettings(const ClipSettings& wanted, bool armedOff);
    // While a next clip or a re-opening comes: the layer keeps the last picture until the new
    // first one.
    bool keepsPicture() const { return m_reopening; }

private:
    TFFPlayer* player() const;
    ClipSettings& settings() const;
    OpenSettings openSettings(const ClipSettings& clip, bool deinterlace) const;
    // The settings a load of this clip gives the channel.
    ClipSettings settingsOf(const PlaylistClip& clip) const;

    void fileOpened(int64_t duration, int width, int height);
    void positionReported(int64_t pts);
    void stateReported(TPlayState state);
    void readFailed(int64_t reached);
    // The player's state as the channel's: the stop inside an opening is none.
    void showPlay(TPlayState state);
    // A clip paused: its picture's place, also before it reports a position.
    void showCued();

    // The clip's end: its end action and end status. True when the clip then holds its last
    // picture (no loop, next clip or black follows).
    bool endReached();
    // The pending next clip, 60 times a second until it can load.
    void chainTick();
    // While the channel plays a "NEXT CLIP" clip, the clip its end loads is kept opened ahead
    // in its player; the operator is told once when that clip cannot be opened.
    void keepNextClipPrepared(int64_t pts);
    // With the end status "LOOP", the clip itself is kept prepared to follow on from its start
    // point: the loop goes round without a gap in the picture or the sound.
    void keepLoopPrepared(int64_t pts);
    // The prepared loop that followed on becomes the channel's opening once its first picture
    // is up (until then, and inside a player's wait, it tries again shortly).
    void takeLoopOver();
    // Whether loading this clip would change nothing on air but the clip: the same stage,
    // opacity, volume, speed, flip and aspect. Then it may follow on by itself at the end of
    // the one playing.
    bool loadChangesNothingOnAir(const PlaylistClip& next) const;
    QChar letter() const { return m_channel == 2 ? 'B' : 'A'; }

    PlayoutEngine& m_engine;
    const int m_channel;
    // Waits for the moment a pending next clip may load.
    DissolveTimer* m_chain;
    bool m_reopening = false;
    // From an opening until the new file's first state of its own: the stop of what the player
    // played before, and the start of a file opened paused before its first picture is up, are
    // part of the opening, not states of the channel.
    enum class Opening { None, Playing, Paused };
    Opening m_opening = Opening::None;
    // The clip reported its exact length with the end status "LOOP": it is being sent back to
    // its start, and the end that follows does not hold it.
    bool m_loopingBack = false;
    // While a loop that followed on becomes the channel's opening: the one before it stops,
    // and the clip plays on.
    bool m_takingLoopOver = false;
    // The next clip that could not be opened ahead, as told to the operator.
    QString m_toldUnprepared;
    // The stored aspect ratio of the clip loaded, taken when it opens.
    QString m_storedAspect;
};
