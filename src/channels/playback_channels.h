#pragma once

#include "channels/channel_mixer.h"
#include "engine/dataset_playlist.h"
#include "engine/playout_engine.h"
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

// The console's two playback channels, Player A (1) and Player B (2): the transport and clip
// buttons call the engine, and the channel panels show what the engine says each channel
// holds and does; the mix is ChannelMixer's. The clip loaded, its end and what follows it are
// the engine's.
//
// Everything runs on the user-interface thread, where the players deliver their reports.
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

    // What the channels ask of the stage, the automation and the lists.
    struct Hooks {
        // The starting clip's own stage.
        std::function<void(int channel)> applyClipStage;
        // Runs a clip's start or end action; an id without an action runs nothing.
        std::function<void(int id, bool atStart)> runClipAction;
        // After a clip was written: the lists again, with that clip selected.
        std::function<void(int clip)> refreshAfterWrite;
        // The stage list's cursor on the stage of this name; false when there is none.
        std::function<bool(const QString& name)> selectStage;
    };
    PlaybackChannels(PlayoutEngine& engine, ShowDatabase& database, WriteOperation& write,
                     ChannelsHost& host, Hooks hooks, ChannelPanel* panelA, ChannelPanel* panelB,
                     Controls controls, RenderMenu menu, QObject* parent = nullptr);
    ~PlaybackChannels() override;

    // The layer windows the players draw on from now on.
    void attachOutputs(OutputWindow* windowA, OutputWindow* windowB);

    ChannelState& state() { return m_engine.state(); }
    const ChannelState& state() const { return m_engine.state(); }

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
    // The channel reset: empty panel, no clip, start point 0, neutral filters when "Load
    // filters" is ticked.
    void reset_info(int channel);
    PlayoutEngine& engine() const { return m_engine; }
    // "SET START POINT" (tag 1) and "RESET START POINT" (tag 0).
    void btnSetStartPointClick(int tag);
    // "SAVE TO CLIP": the channel's settings and switches into its clip's row.
    void btnSaveClipClick(int channel);
    // "SET SNAPSHOT": the selected channel's picture on screen as its clip's icon.
    void SpeedButton1Click();
    // See PlayoutEngine::applyFilterSettings.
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

    // Loads the channel's filter values into its colour bars and opacity slider.
    void ImpostaFiltri(int channel);

signals:
    // A channel's filters were loaded with its clip (`ImpostaFiltri`): the filter panel shows
    // them.
    void filtersLoaded(int channel);
    // A channel was emptied: what the picture hooks draw is handed to the players again.
    void channelEmptied(int channel);

private:
    // The engine's options follow the console's switches.
    void bindOptions();
    // The panels show what the engine says of their channel.
    void bindPanels();
    void wireControls();
    void showCleared(int channel);
    void showLoading(int channel, const PlaylistClip& clip);
    void showOpened(int channel, qint64 duration, int width, int height);
    void seekFromBar(int channel);
    bool directDraw() const;
    // The channel's layer holds a clip (shown on the stage) or nothing (kept hidden).
    void holdPicture(int channel, bool holds);
    // Edits the row of the channel's clip in one write operation, the meters paused; the
    // channel shows "SAVED" when it was written. Nothing without a clip or its row.
    void writeClip(int channel, const std::function<void(WriteDataset&)>& edit);

    PlayoutEngine& m_engine;
    ShowDatabase& m_database;
    WriteOperation& m_write;
    ChannelsHost& m_host;
    Hooks m_consoleHooks;
    DatasetPlaylist m_playlist;
    ChannelPanel* m_panels[2];
    Controls m_controls;
    RenderMenu m_menu;
    ColourBars* m_colourBars[2] = {};
    ChannelHooks* m_hooks;
    // The stored aspect ratio of each channel's clip, as the panel shows it.
    QString m_loadedAspect[2];
    ChannelMixer* m_mixer;
    OutputWindow* m_windows[2] = {};
};
