#pragma once

#include "channels/channel_mixer.h"
#include "media/player_types.h"
#include "show/channel_state.h"
#include "show/clip_settings.h"

#include <QObject>
#include <QSize>
#include <functional>

class ChannelHooks;
class ChannelPanel;
class ColourBars;
class DatasetGrid;
class OutputWindow;
class PlayoutEngine;
class QAbstractButton;
class QAction;
class QPushButton;
class QScrollBar;
class QSlider;
class ShowDatabase;
class TFFPlayer;
class VideoSink;
class WriteDataset;
class WriteOperation;

// What the channels ask of the rest of the console.
class ChannelsHost {
public:
    virtual ~ChannelsHost() = default;
    // The starting clip's own stage.
    virtual void ApplyClipStage(int channel) = 0;
    // Runs a clip's start or end action; an id without an action runs nothing.
    virtual void runClipAction(int id, bool atStart) = 0;
    // After a clip was written: the lists again, with that clip selected.
    virtual void refreshAfterWrite(int clip) = 0;
    // Puts the stage list's cursor, as shown, on the stage of this name; false when there is
    // none.
    virtual bool selectStage(const QString& name) = 0;
    // The channel's "SAVED" label, for a moment.
    virtual void showSaved(int channel) = 0;
    virtual void showError(const QString& text) = 0;
    virtual void showWarning(const QString& text) = 0;
    // A fault during the show: logged, and told to the operator without waiting for an
    // answer, while both channels play on.
    virtual void showFault(const QString& text) = 0;
    // A word to the operator in the status line, for a gesture that did nothing.
    virtual void showStatus(const QString& text) = 0;
};

// The size of a clip's icon taken from a picture of this size: 127 pixels wide for a wide
// picture, 77 high for an upright or square one, each side at least 1 pixel.
QSize snapshotIconSize(const QSize& picture);

// The two playback channels, Player A (1) and Player B (2): loading a clip with its stored
// settings, starting, stopping and pausing, the start point and aspect buttons, the
// position and state reports with the end of each clip, and the mix (ChannelMixer).
//
// Drives the engine's two players and tells the engine what each channel holds and does;
// everything runs on the user-interface thread, where the players deliver their reports.
class PlaybackChannels : public QObject {
    Q_OBJECT
public:
    // The menu entries the players' outputs follow.
    struct RenderMenu {
        QAction* video[3]; // "Default", "Direct Draw", "GDI"
        QAction* audio[3]; // "Default", "Direct SOUND", "wave Out"
        QAction* support51;
    };

    // The controls of other regions that the channels follow or press.
    struct Controls {
        DatasetGrid* clipGrid;
        QPushButton* load; // "LOAD"
        QPushButton* play;
        QPushButton* stop;
        QPushButton* pause;
        QAbstractButton* playAfterLoad;
        QAbstractButton* repeatPlaylist;
        QAbstractButton* automaticPlay;
        QAbstractButton* stageActive;
        QAbstractButton* patternOff;
        QAbstractButton* setStartPoint;
        QAbstractButton* resetStartPoint;
        QAbstractButton* restart;  // "RESTART"
        QAbstractButton* snapshot; // "SET SNAPSHOT"
        QAbstractButton* invert;
        // The mixer's columns of Player A and Player B.
        ChannelMixer::Channel mix[2];
        // What loading copies from the clip ("Preferences").
        QAbstractButton* loadAspectRatio;
        QAbstractButton* loadSpeedValue;
        QAbstractButton* loadFilters;
        QAbstractButton* loadVolumeValue;
    };

    PlaybackChannels(PlayoutEngine& engine, ShowDatabase& database, WriteOperation& write,
                     ChannelsHost& host, ChannelPanel* panelA, ChannelPanel* panelB,
                     Controls controls, RenderMenu menu, QObject* parent = nullptr);
    ~PlaybackChannels() override;

    // The layer windows the players draw on from now on.
    void attachOutputs(OutputWindow* windowA, OutputWindow* windowB);

    ChannelState& state() { return m_state; }
    const ChannelState& state() const { return m_state; }

    TFFPlayer* ThePlayer(int channel) const;
    VideoSink* TheHandle(int channel) const;
    QSlider* TheTrackBar(int channel) const;
    QSlider* TheSpeed(int channel) const;
    QSlider* TheVolume(int channel) const;
    ChannelPanel* panel(int channel) const { return m_panels[channel == 2 ? 1 : 0]; }
    ChannelMixer& mixer() const { return *m_mixer; }
    // The players' picture and sound hooks: the panel's marks and the level meters.
    ChannelHooks& hooks() const { return *m_hooks; }

    void btnPlayAClick(); // "LOAD": the clip under the playlist's cursor, selected channel
    // Loads the clip under the playlist's cursor into the channel with its stored settings.
    void loadClip(int channel);
    void btnResumeClick(); // "PLAY"
    void btnStopAClick();  // "STOP"
    void btnPauseAClick(); // "PAUSE"
    // Stops the player, waiting for it, and empties the channel and its layer.
    void stopChannel(int channel);
    // Opens the file in the channel's player with the channel's settings: paused unless
    // "PLAY AFTER LOAD" is pressed or the clip is to keep playing.
    void videoclip(const QString& file, int channel, bool keepPlaying = false);
    // The channel reset: empty panel, no clip, start point 0, neutral filters when "Load
    // filters" is ticked.
    void reset_info(int channel);
    PlayoutEngine& engine() const { return m_engine; }
    // "RESET ALL" of the channel's colour.
    void resetColours(int channel);
    // "SET START POINT" (tag 1) and "RESET START POINT" (tag 0).
    void btnSetStartPointClick(int tag);
    // "SAVE TO CLIP": the channel's settings and switches into its clip's row.
    void btnSaveClipClick(int channel);
    // "SET SNAPSHOT": the selected channel's picture on screen as its clip's icon.
    void SpeedButton1Click();
    // Takes these settings for the channel. A clip that plays takes the new filters from its
    // next picture on, without a gap, before and after any loop; in its last moment, when
    // no picture is left to decode, it is opened again at its position and plays on. One
    // paused or ended is opened again at its position, paused unless "PLAY AFTER LOAD" is
    // pressed (`armedOff` keeps the open handler from running). When FFmpeg refuses the new
    // filters the operator is told why, the clip plays on as it was and the settings stay:
    // false. Without a file open the settings wait for the next opening.
    bool applyFilterSettings(int channel, const ClipSettings& wanted, bool armedOff);
    // The level meters' audio hooks of both players (`livello`).
    void livello(bool on);
    // The channel's player plays, is paused or resumes a clip.
    bool clipOpen(int channel) const;
    // Both channels as a console starts: empty (no clip), Player A's aspect "Original", volume bars
    // 0..100 at 0, transition time 2, Player B selected, the default renderers chosen, and
    // the handlers armed.
    void startEmpty();
    // Stops both players and forgets their handlers (shutdown).
    void detachPlayers();

    // Reports of the players.
    void vAFileOpen(TFFPlayer* sender, int64_t duration, int frameWidth, int frameHeight);
    // Loads the channel's filter values into its colour bars and opacity slider.
    void ImpostaFiltri(int channel);
    void vAPosition(TFFPlayer* sender, int64_t pts);
    void vAState(TFFPlayer* sender, TPlayState state);
    // The clip on air broke off; its end follows as at the file's end.
    void vAReadError(TFFPlayer* sender, int64_t reached);

signals:
    // A channel's filters were loaded with its clip (`ImpostaFiltri`): the filter panel shows
    // them.
    void filtersLoaded(int channel);
    // A channel was emptied: what the picture hooks draw is handed to the players again.
    void channelEmptied(int channel);

private:
    void wirePlayer(TFFPlayer* player);
    // The panels show what the engine says of their channel.
    void bindPanels();
    // The reset of a channel; `empty` tells the engine it holds nothing (a load goes from
    // the clip it held straight to the next).
    void clearChannel(int channel, bool empty);
    void wireControls();
    // The clip's end: its end action and end status. True when the clip then holds its last
    // picture (no loop, next clip or black follows).
    bool endReached(int channel);
    // The player's state as the channel's: the stop inside an opening is none.
    void showPlay(int channel, TPlayState state);
    // The paused channel's picture in the preview and its place in the countdown.
    void showCued(int channel);
    void seekFromBar(int channel);
    bool directDraw() const;
    bool nextClipTick(int channel);
    // The playlist row that a "NEXT CLIP" end of the channel moves the cursor to: the clip
    // after the channel's, the first when "REPEAT PLAYLIST" wraps or the channel's clip is not
    // in the list, the channel's own at the end of the list.
    int nextClipRow(int channel);
    // What loading the clip under the playlist's cursor gives the channel: its settings, and
    // the player's opening of it.
    ClipSettings loadedSettings(int channel) const;
    OpenSettings openSettings(int channel, const ClipSettings& clip, bool deinterlace) const;
    // While the channel plays a "NEXT CLIP" clip, the clip its end loads is kept opened ahead
    // in its player; the operator is told once
    // when that clip cannot be opened.
    void keepNextClipPrepared(int channel, int64_t pts);
    // With the end status "LOOP", the clip itself is kept prepared to follow on from its start
    // point: the loop goes round without a gap in the picture or the sound.
    void keepLoopPrepared(int channel, int64_t pts);
    // The prepared loop that followed on becomes the channel's opening once its first picture
    // is up (until then, and inside a player's wait, it tries again shortly).
    void takeLoopOver(int channel);
    // Whether loading the playlist's current row, whose settings are `next`, into the channel
    // would change nothing on air but the clip: the same stage, opacity, volume, speed, flip
    // and aspect. Then the clip may follow on by itself at the end of the one playing.
    bool loadChangesNothingOnAir(int channel, const ClipSettings& next) const;
    // The channel's layer holds a clip (shown on the stage) or nothing (kept hidden).
    void holdPicture(int channel, bool holds);
    // Edits the row of the channel's clip in one write operation, the meters paused; the
    // channel shows "SAVED" when it was written. Nothing without a clip or its row.
    void writeClip(int channel, const std::function<void(WriteDataset&)>& edit);

    PlayoutEngine& m_engine;
    ShowDatabase& m_database;
    WriteOperation& m_write;
    ChannelsHost& m_host;
    ChannelState m_state;
    ChannelPanel* m_panels[2];
    Controls m_controls;
    RenderMenu m_menu;
    ColourBars* m_colourBars[2] = {};
    ChannelHooks* m_hooks;
    // While the filter panel re-opens a channel, or a next clip loads into it: its layer keeps
    // the last picture until the new first one (a stop in between shows no colour).
    bool m_reopening[2] = {};
    // From an opening until the new file's first state of its own: the stop of what the player
    // played before, and the start of a file opened paused before its first picture is up, are
    // part of the opening, not states of the channel.
    enum class Opening { None, Playing, Paused };
    Opening m_opening[2] = {Opening::None, Opening::None};
    // The channel's clip reported its exact length with the end status "LOOP": it is being
    // sent back to its start, and the end that follows does not hold it.
    bool m_loopingBack[2] = {};
    // While a loop that followed on becomes the channel's opening: the one before it stops,
    // and the clip plays on.
    bool m_takingLoopOver[2] = {};
    // The next clip each channel could not open ahead, as told to the operator.
    QString m_toldUnprepared[2];
    ChannelMixer* m_mixer;
    OutputWindow* m_windows[2] = {};
};
