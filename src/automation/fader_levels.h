#pragma once

#include <QString>

class ConsoleControl;

// A remote's fader on a channel's continuous value: "opacity", "brightness", "saturation",
// "hue" or "volume". A fraction is of the word's range (-1..1 for brightness and hue, 0..1 for
// the others); a whole number is the script word's own number (as SETOPACITY takes it).
// Values beyond the range stop at its ends. False when the word is none of these.
bool setFaderLevel(ConsoleControl& controls, int channel, const QString& word, double value,
                   bool fraction);
