#pragma once

#include "show/clip_settings.h"

#include <QString>
#include <algorithm>
#include <iterator>
#include <optional>

// What a channel's player does, as every surface tells it.
enum class ChannelPlay {
    Stopped, // no clip open: empty, or gone black at its end
    Paused,
    Playing,
    Ended, // holding the last picture of its clip
};

// "STOPPED", "PAUSED", "PLAYING" or "ENDED": the console's and the remotes' word for it.
inline QString channelPlayWord(ChannelPlay play)
{
    switch (play) {
    case ChannelPlay::Paused:
        return QStringLiteral("PAUSED");
    case ChannelPlay::Playing:
        return QStringLiteral("PLAYING");
    case ChannelPlay::Ended:
        return QStringLiteral("ENDED");
    case ChannelPlay::Stopped:
        break;
    }
    return QStringLiteral("STOPPED");
}

// One channel on air at one moment.
struct ChannelSnapshot {
    int clip = -1; // "codice" of the clip loaded; -1: none
    QString title; // empty while no clip is loaded
    std::optional<EndStatus> endStatus;
    ChannelPlay play = ChannelPlay::Stopped;
    qint64 position = 0; // microseconds into the file
    qint64 length = 0;   // the clip's stored length, microseconds
    int opacity = 255;   // the ALPHA bar: the layer's opacity on air, 0..255
    // What the layer shows now, 0..255: 0 when cut or dissolved off, on its way during a
    // dissolve, the ALPHA bar's value on air.
    int layerOpacity = 255;
    // Taken off air by CUT or DISSOLVE (the buttons stay down): the ALPHA and volume bars
    // then wait for it to come on again.
    bool offAir = false;
    int volume = 100; // the volume bar, 0..100
    // What the player's sound is now, 0..100: 0 when cut or dissolved off, on its way during
    // a dissolve, the volume bar's value on air.
    int heardVolume = 100;
    bool mute = false;
    int speed = 0; // the speed bar: 0 is normal speed
    int transitionTime = 2;
    // How its pictures are made: the clip's filters applied ("FILTER ON"), deinterlaced, and
    // the aspect ratio they are shown in ("Original", "Fit", "4:3" ...; empty: none chosen).
    bool filtersOn = true;
    bool deinterlace = false;
    QString aspectRatio;
    // Its sound as it goes out: the meter's level and the peak held, in dBFS to a tenth
    // (-60: that or quieter), a sample at full scale in the last 2 s, and the short-term
    // loudness in LUFS to a tenth (-70: that or quieter); and "PFL", its sound also on the
    // pre-listen device.
    double level = -60;
    double peak = -60;
    bool clipped = false;
    double loudness = -70;
    bool prelistening = false;

    qint64 remaining() const { return std::max<qint64>(0, length - std::max<qint64>(position, 0)); }
    bool operator==(const ChannelSnapshot&) const = default;
};

// The incoming timecode as the console follows it: its label ("01:00:00:12", drop-frame
// "01:00:00;12") and how it is held ("LOCKED", "FREEWHEEL", "NO SIGNAL"); both empty while
// the console takes no timecode.
struct TimecodeSnapshot {
    QString text;
    QString lock;
    bool operator==(const TimecodeSnapshot&) const = default;
};

// The whole show on air at one moment.
struct ShowSnapshot {
    ChannelSnapshot channels[2]; // Player A, Player B
    QString stage;               // the stage on air; empty while none is
    TimecodeSnapshot timecode;

    const ChannelSnapshot& channel(int channel) const { return channels[channel == 2 ? 1 : 0]; }
    // The channel's picture is part of what the audience sees: a stage is on air, the channel
    // holds a picture and its layer is not cut or dissolved off.
    bool onAir(int channel) const
    {
        const ChannelSnapshot& c = this->channel(channel);
        return !stage.isEmpty() && c.play != ChannelPlay::Stopped && c.layerOpacity > 0;
    }
    // A channel shows a clip: playing, paused, or holding the last picture of its end.
    bool holdsAClip() const
    {
        return std::any_of(std::begin(channels), std::end(channels), [](const ChannelSnapshot& c) {
            return c.clip != -1 && c.play != ChannelPlay::Stopped;
        });
    }
    bool operator==(const ShowSnapshot& other) const
    {
        return stage == other.stage && channels[0] == other.channels[0] &&
               channels[1] == other.channels[1] && timecode == other.timecode;
    }
};
