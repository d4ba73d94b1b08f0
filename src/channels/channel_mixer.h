#pragma once

#include "channels/mixer_panel.h"
#include "engine/dissolve.h"
#include "show/clip_settings.h"

#include <QObject>
#include <functional>

class ChannelPanel;
class DissolveTimer;
class OutputWindow;
class PlayoutEngine;
class QAbstractButton;
class QProgressBar;
class TFFPlayer;

// How the two channels reach the stage: each channel's window opacity and player volume,
// set by its sliders, taken off or on air at once by "CUT" or over the transition time by
// "DISSOLVE"; mute, the volume icons, "INVERT" and the playback speed.
//
// Owner of the dissolve timers and the fade state; all on the user-interface thread.
class ChannelMixer : public QObject {
    Q_OBJECT
public:
    struct Channel {
        TFFPlayer* player;
        ChannelPanel* panel;
        MixerPanel::ChannelMix mix;     // its column of the mixing area
        OutputWindow* window = nullptr; // the output window, once it exists
    };
    struct Controls {
        QAbstractButton* stageActive;
        QAbstractButton* invert;        // "INVERT": the volume sliders crossfade
        QAbstractButton* automaticPlay; // every dissolve also starts the selected channel
    };
    // `play` is "PLAY", which "AUTOMATIC PLAY" presses with every dissolve.
    ChannelMixer(PlayoutEngine& engine, Channel a, Channel b, Controls controls,
                 std::function<void()> play, ChannelClipSettings& clipSettings,
                 const bool& handlersArmed, QObject* parent = nullptr);

    void attachWindows(OutputWindow* layerA, OutputWindow* layerB);

    // "CUT" and "DISSOLVE" of the channel, as its buttons, a script or a remote surface asks;
    // the buttons show what the channel is.
    void cut(int channel);
    void dissolve(int channel);
    // "RESET SPEED": normal speed.
    void resetSpeed(int channel);
    bool dissolving(int channel) const;
    // A player stopped: both dissolves end where they are.
    void stopDissolves();

    // A stage was applied to these layers: their fade gauges are full where the layer is seen
    // or heard and its mix box ticked; `restart` ("RESET FADE SLIDERS") puts their opacity
    // sliders back to 255.
    void stageApplied(bool layerA, bool layerB, bool restart);

    // The channel's opacity 0..255, as the mix sees it.
    int opacity(int channel) const;
    void setOpacity(int channel, int opacity);
    // The volume slider's handler: the player's volume, the read-out and the icons.
    void volumeSliderChanged(int channel);
    // The speed slider's position applied to the channel.
    void applySpeed(int channel);

private:
    static int index(int channel) { return channel == 2 ? 1 : 0; }
    Channel& at(int channel) { return m_channels[index(channel)]; }
    const Channel& at(int channel) const { return m_channels[index(channel)]; }
    int targetOpacity(int channel) const;
    // "CUT" and "DISSOLVE" of a channel down (off air) or up; the two channels' buttons are
    // exclusive groups.
    void markOffAir(int channel, bool off);
    void tick(int channel);
    void stopTimer(int channel);
    // Puts the channels' opacities on their windows. Layer B lies above layer A: while a
    // dissolve runs and B's window covers A's entirely, A's window is made more opaque so
    // that B over A shows the two pictures in their set proportions (two half-transparent
    // windows would let the background through and dim the middle of a crossfade to three
    // quarters).
    void showOpacities();
    int lowerWindowOpacity() const;
    void wire(int channel);
    void alphaChanged(int channel);

    PlayoutEngine& m_engine;
    Channel m_channels[2];
    Controls m_controls;
    std::function<void()> m_play;
    ChannelClipSettings& m_clipSettings;
    const bool& m_handlersArmed;
    Dissolve m_dissolves[2];
    // The DISSOLVE buttons as they show: down while the channel is off air or going off.
    bool m_dissolveDown[2] = {};
    int m_opacity[2] = {255, 255}; // a new window is opaque
    DissolveTimer* m_timers[2];
};
