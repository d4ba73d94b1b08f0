#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// SMPTE timecode at the rates shows run on: 24, 25, 29.97 drop-frame and 30 frames a second.
// Drop-frame counts 30 frames a second but skips the labels 00 and 01 at the start of every
// minute that is not a tenth one, so that its labels keep up with 29.97 real frames a second.
enum class TimecodeRate { Fps24, Fps25, Fps2997Drop, Fps30 };

struct Timecode {
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    bool operator==(const Timecode&) const = default;
};

// The frames a label counts in a second: 24, 25 or 30.
int nominalFps(TimecodeRate rate);
// Real frames a second: 29.97002997... for drop-frame.
double framesPerSecond(TimecodeRate rate);
// The frames since 00:00:00:00 to this label.
int64_t frameCount(const Timecode& timecode, TimecodeRate rate);
// The label of the frame this many frames after 00:00:00:00 (round the clock after 24 h).
Timecode timecodeAt(int64_t frames, TimecodeRate rate);
// Whether the label exists at this rate (drop-frame has no :00 and :01 at most minutes).
bool isValid(const Timecode& timecode, TimecodeRate rate);
// "01:02:03:04"; drop-frame "01:02:03;04".
QString timecodeText(const Timecode& timecode, TimecodeRate rate);
// Either separator before the frames; none for a malformed or non-existing label.
std::optional<Timecode> parseTimecode(const QString& text, TimecodeRate rate);
// The settings file's words: "24", "25", "29.97df", "30".
QString rateName(TimecodeRate rate);
std::optional<TimecodeRate> rateNamed(const QString& name);
