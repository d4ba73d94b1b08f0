#pragma once

#include "channels/mixer_panel.h"
#include "show/clip_settings.h"

#include <QObject>
#include <functional>

class ChannelPanel;
class OutputWindow;
class PlayoutEngine;
class QAbstractButton;

// The mix as the console shows and works it: each channel's ALPHA, volume, speed and
// transition time bars, its CUT and DISSOLVE buttons and mix boxes, mute, the volume icons and
// "INVERT". The cut and the dissolve are the engine's (LayerMix); the buttons, the gauges and
// the output windows' opacities show what it does.
//
// User-interface thread only.
class ChannelMixer : public QObject {
    Q_OBJECT
public:
    struct Channel {
        ChannelPanel* panel;
        MixerPanel::ChannelMix mix;     // its column of the mixing area
        OutputWindow* window = nullptr; // the output window, once it exists
    };
    struct Controls {
        QAbstractButton* automaticPlay; // every dissolve also starts the selected channel
    };

    // `play` is "PLAY", which "AUTOMATIC PLAY" presses with every dissolve.
    ChannelMixer(PlayoutEngine& engine, Channel a, Channel b, Controls controls,
                 std::function<void()> play, const bool& handlersArmed, QObject* parent = nullptr);

    void attachWindows(OutputWindow* layerA, OutputWindow* layerB);

    // "CUT" and "DISSOLVE" of the channel, as its buttons, a script or a remote surface asks;
    // the buttons show what the channel is.
    void cut(int channel);
    void dissolve(int channel);
    // "RESET SPEED": normal speed.
    void resetSpeed(int channel);
    bool dissolving(int channel) const;

    // A stage was applied to these layers: their fade gauges are full where the layer is seen
    // or heard and its mix box ticked; `restart` ("RESET FADE SLIDERS") puts their opacity
    // sliders back to 255.
    void stageApplied(bool layerA, bool layerB, bool restart);

    // The volume slider's handler: the channel's volume.
    void volumeSliderChanged(int channel);

private:
    static int index(int channel) { return channel == 2 ? 1 : 0; }
    Channel& at(int channel) { return m_channels[index(channel)]; }
    const Channel& at(int channel) const { return m_channels[index(channel)]; }
    // Puts the layers' opacities on their windows. Layer B lies above layer A: while a
    // dissolve runs and B's window covers A's entirely, A's window is made more opaque so
    // that B over A shows the two pictures in their set proportions (two half-transparent
    // windows would let the background through and dim the middle of a crossfade to three
    // quarters).
    void showOpacities();
    int lowerWindowOpacity() const;
    void wire(int channel);
    // The views of the engine's mix.
    void bindMix();
    void showMix(int channel);
    // The gauges at what the channel's picture and sound are, within their maxima.
    void showGauges(int channel);
    void alphaChanged(int channel);

    PlayoutEngine& m_engine;
    Channel m_channels[2];
    Controls m_controls;
    std::function<void()> m_play;
    const bool& m_handlersArmed;
};
