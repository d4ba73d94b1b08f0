#pragma once

#include <cmath>

// The three colour adjustments of a clip, as the "hue" filter that begins every filter text
// takes them live.
enum class ColourControl { Brightness, Saturation, Hue };

// The colour bars' positions and the values they stand for (the bars are inverted):
//   brightness −10..10 = −position ÷ 10, the number shown −position;
//   saturation 0..10 = (100 − position) ÷ 10 (90 is neutral), the number 100 − position;
//   hue in radians = −position ÷ 100 × π, the number −position.
namespace colour_scale {
constexpr ColourControl All[3] = {ColourControl::Brightness, ColourControl::Saturation,
                                  ColourControl::Hue};
constexpr int Minimum[3] = {-100, 0, -100};
constexpr int Maximum[3] = {100, 100, 100};
constexpr int Neutral[3] = {0, 90, 0};

inline double value(ColourControl which, int position)
{
    switch (which) {
    case ColourControl::Brightness:
        return -position / 10.0;
    case ColourControl::Saturation:
        return (100 - position) / 10.0;
    case ColourControl::Hue:
        break;
    }
    return -position / 100.0 * M_PI;
}

// The nearest position, so that a value a position set comes back to the same position.
inline int position(ColourControl which, double value)
{
    switch (which) {
    case ColourControl::Brightness:
        return int(-std::lround(value * 10));
    case ColourControl::Saturation:
        return int(std::lround(100 - value * 10));
    case ColourControl::Hue:
        break;
    }
    return int(-std::lround(value * 100 / M_PI));
}

// The number shown under the bar.
inline int number(ColourControl which, int position)
{
    return which == ColourControl::Saturation ? 100 - position : -position;
}
} // namespace colour_scale
