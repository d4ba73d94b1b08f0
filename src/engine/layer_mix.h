#pragma once

#include "engine/dissolve.h"

#include <QObject>

class DissolveTimer;
class PlayoutEngine;

// How the two channels reach the stage: "CUT" takes a channel's picture and sound off air or
// on at once, "DISSOLVE" over its transition time. What each moves is the channel's mix
// boxes' choice ("VIDEO", "AUDIO"); the two channels' off-air marks exclude each other.
//
// Owned by the engine; user-interface thread only.
class LayerMix : public QObject {
    Q_OBJECT
public:
    explicit LayerMix(PlayoutEngine& engine);

    // The channel's mix boxes.
    void setMixes(int channel, bool video, bool audio);
    bool mixesVideo(int channel) const { return m_video[index(channel)]; }
    bool mixesAudio(int channel) const { return m_audio[index(channel)]; }

    // "CUT": nothing while Player A dissolves; without "STAGE ACTIVE" the channel is on air.
    void cut(int channel);
    // "DISSOLVE": true when it began (a stage is active, the channel is not dissolving and
    // its transition time is not 0).
    bool dissolve(int channel);
    bool dissolving(int channel) const;
    // The DISSOLVE button's state: the channel is off air, or on its way off.
    bool goingOff(int channel) const { return m_goingOff[index(channel)]; }
    // Both dissolves end where they are (a player stopped).
    void stopDissolves();

signals:
    // A cut moved the channel off air or on.
    void cutMade(int channel);
    void dissolveStarted(int channel);
    void dissolveEnded(int channel);

private:
    static int index(int channel) { return channel == 2 ? 1 : 0; }
    void tick(int channel);
    // The channel off air (`off`) or on; taking one off air puts the other on.
    void markOffAir(int channel, bool off);
    void setGoingOff(int channel, bool off);

    PlayoutEngine& m_engine;
    bool m_video[2] = {true, true};
    bool m_audio[2] = {true, true};
    bool m_goingOff[2] = {};
    Dissolve m_dissolves[2];
    DissolveTimer* m_timers[2];
};
