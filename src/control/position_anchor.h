#pragma once

#include "engine/show_snapshot.h"

#include <QtGlobal>

// Where a channel's position was at a moment and how fast it moves on, for a remote that
// counts the remaining time down by itself: it is told again only when the channel starts,
// stops, jumps or drifts, not at every picture. Times are ms on one clock.
class PositionAnchor {
public:
    // A playing channel this far off its anchor, seconds, is told again when the next report
    // is off too (a report handled late is off once).
    static constexpr double Drift = 0.02;
    // This far off, it jumped (a seek, a loop's start): told at once.
    static constexpr double Jump = 0.2;

    double position = 0; // seconds
    qint64 atMs = 0;
    double rate = 0; // how fast the position moves on: 0 unless playing

    // The player reported the position of the picture it shows at `nowMs`; true when the
    // anchor moved.
    bool reported(const ChannelSnapshot& channel, qint64 nowMs);
    // The channel changed otherwise (it started, stopped, was loaded or sought); true when the
    // anchor moved.
    bool follow(const ChannelSnapshot& channel, qint64 nowMs);
    // On the position last reported, as a client that starts is told.
    void takeReported(const ChannelSnapshot& channel);

private:
    double m_reported = 0; // the position last reported, and when
    qint64 m_reportedAtMs = 0;
    bool m_offBefore = false; // the last report was off the anchor
};
