#pragma once

#include <cmath>
#include <cstdint>

// Where a clock told from outside (a channel's clip, as its reports come) is, for a timecode
// sent from it: a frame at a moment of the steady clock, running on at the rate or held.
// Reports that come a little late or early leave it running as it does; a report further off,
// or a change between running and held, moves it.
struct ClockAnchor {
    // A report this near where the clock runs by itself is left out, in frames.
    static constexpr double SteadyFrames = 0.25;
    // Further off than this, the clock jumped: a locate.
    static constexpr double JumpFrames = 1;

    enum class Move { None, Along, Locate };

    bool told = false;
    double frame = 0; // at atUs
    int64_t atUs = 0;
    bool running = false;

    double at(int64_t nowUs, double fps) const
    {
        return running ? frame + double(nowUs - atUs) * fps / 1e6 : frame;
    }
    // Takes a report; what it did with it.
    Move take(double reported, int64_t nowUs, bool nowRunning, double fps)
    {
        const double off = std::abs(reported - at(nowUs, fps));
        if (told && nowRunning == running && off < (running ? SteadyFrames : 0.5))
            return Move::None;
        const Move move = !told || off > JumpFrames || !nowRunning ? Move::Locate : Move::Along;
        told = true;
        frame = reported;
        atUs = nowUs;
        running = nowRunning;
        return move;
    }
};
