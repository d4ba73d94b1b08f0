#include "automation/fader_levels.h"

#include "automation/console_control.h"

#include <algorithm>
#include <cmath>

namespace {
// A continuous word: its bar, the bar's value for the word's 0, and the word's range.
struct Level {
    const char* word;
    ConsoleControl::Bar bar;
    bool fromVolume; // the word's 0 is the bar's maximum
    int base;        // otherwise
    bool bipolar;    // the range is -100..100 (a fraction -1..1), else 0..top (a fraction 0..1)
    int top;
};
using Bar = ConsoleControl::Bar;
const Level levels[] = {
    {"opacity", Bar::Opacity, false, 255, false, 255},
    {"brightness", Bar::Brightness, false, 0, true, 100},
    {"saturation", Bar::Saturation, false, 100, false, 100},
    {"hue", Bar::Hue, false, 0, true, 100},
    {"volume", Bar::Volume, true, 0, false, 0},
};
} // namespace

bool setFaderLevel(ConsoleControl& controls, int channel, const QString& word, double value,
                   bool fraction)
{
    for (const Level& level : levels) {
        if (word != QLatin1String(level.word))
            continue;
        const int base = level.fromVolume ? controls.barMaximum(channel, level.bar) : level.base;
        const int top = level.fromVolume ? base : level.top;
        if (fraction)
            value = std::clamp(value, level.bipolar ? -1.0 : 0.0, 1.0) * top;
        const double number = std::clamp(value, level.bipolar ? -top : 0.0, double(top));
        controls.setBar(channel, level.bar, base - int(std::lround(number)));
        return true;
    }
    return false;
}
