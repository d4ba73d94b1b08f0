#pragma once

#include "control/timecode.h"

#include <QString>

// Where the console takes its timecode from and sends it to, kept in its own file in the
// cache folder with whether it was on (it comes on again at start-up).
struct TimecodeSettings {
    static inline const QString FileName = QStringLiteral("timecode.ini");
    static constexpr int MaxFreewheelMs = 10000;

    enum class Source { None, Mtc, Ltc };

    bool active = false;
    Source source = Source::None;
    // The MIDI input port (MTC) or the sound input (LTC) the timecode comes from, by name.
    QString input;
    TimecodeRate rate = TimecodeRate::Fps25;
    // How long a running timecode goes on by itself when its signal drops, 0..10000 ms.
    int freewheelMs = 2000;
    // The channel whose clip clock goes out as timecode: 0 none, 1 Player A, 2 Player B.
    int outChannel = 0;
    // The sound output LTC goes out on, by name; empty: no LTC out.
    QString ltcOutput;
    // Added to the clip's position for the timecode sent, in frames at `rate`.
    int64_t offsetFrames = 0;
    // The channel that follows the incoming timecode: 0 none, 1 Player A, 2 Player B.
    int followChannel = 0;

    // The file's settings; the defaults for what it lacks or holds wrongly.
    static TimecodeSettings load(const QString& path);
    bool save(const QString& path) const;
};

// "none", "mtc", "ltc" as the file keeps them.
QString sourceName(TimecodeSettings::Source source);
// "", "A", "B" as the file keeps a channel.
QString channelLetter(int channel);
