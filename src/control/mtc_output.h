#pragma once

#include "control/clock_anchor.h"
#include "control/timecode.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class RtMidiOut;

// MIDI Time Code out on a port of its own that desks and sound systems connect to. It sends
// a clock it is told where it is (a channel's clip) as quarter frames while it runs, on a
// thread of its own at the moment each is due: a label's eight pieces over two frames, from
// an even frame on. A locate (a held clock moved, a jump of more than a frame) sends a
// full-frame message at once.
//
// Threads: open(), close() and follow() on one thread; the sending thread is its own.
class MtcOutput {
public:
    static inline const QString PortName = QStringLiteral("Quillon Timecode");

    MtcOutput();
    ~MtcOutput();

    // The port is there from now on; the error's text when it cannot be made.
    std::optional<QString> open();
    void close();
    bool isOpen() const { return m_out != nullptr; }
    void setRate(TimecodeRate rate);
    // The clock is at `frame` (frames since 00:00:00:00, with its part) at `atUs` on the
    // steady clock, running on at the rate or held.
    void follow(double frame, int64_t atUs, bool running);
    // Nothing more is sent until the clock is told again.
    void silence();

    // The steady clock's microseconds, as follow() takes them.
    static int64_t steadyMicroseconds();

private:
    void run();
    void send(const uint8_t* bytes, size_t size);

    std::unique_ptr<RtMidiOut> m_out;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stop = false;
    // Under m_lock: the clock as told.
    TimecodeRate m_rate = TimecodeRate::Fps25;
    ClockAnchor m_clock;
    int m_moves = 0; // counts the locates, each sent as a full frame
};
