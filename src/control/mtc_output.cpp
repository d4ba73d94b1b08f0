#include "control/mtc_output.h"

#include "control/midi_timecode.h"

#include <QFileInfo>
#include <chrono>
#include <cmath>
#include <pthread.h>
#include <rtmidi/RtMidi.h>

MtcOutput::MtcOutput() = default;

MtcOutput::~MtcOutput()
{
    close();
}

int64_t MtcOutput::steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::optional<QString> MtcOutput::open()
{
    if (m_out)
        return std::nullopt;
    try {
        // Without an ALSA sequencer (no sound card, a container) JACK carries MIDI.
        auto out = std::make_unique<RtMidiOut>(
            QFileInfo::exists("/dev/snd/seq") ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK, "Quillon");
        out->openVirtualPort(PortName.toStdString());
        m_out = std::move(out);
    } catch (const RtMidiError& error) {
        return QStringLiteral("The timecode port \"%1\" cannot be made: %2")
            .arg(PortName, QString::fromStdString(error.getMessage()));
    }
    m_stop = false;
    m_thread = std::thread([this] { run(); });
    return std::nullopt;
}

void MtcOutput::close()
{
    if (!m_out)
        return;
    {
        const std::lock_guard guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    m_out.reset();
}

void MtcOutput::setRate(TimecodeRate rate)
{
    const std::lock_guard guard(m_lock);
    if (m_rate != rate)
        ++m_moves;
    m_rate = rate;
}

void MtcOutput::follow(double frame, int64_t atUs, bool running)
{
    {
        const std::lock_guard guard(m_lock);
        const ClockAnchor::Move move = m_clock.take(frame, atUs, running, framesPerSecond(m_rate));
        if (move == ClockAnchor::Move::None)
            return;
        if (move == ClockAnchor::Move::Locate)
            ++m_moves;
    }
    m_changed.notify_all();
}

void MtcOutput::silence()
{
    {
        const std::lock_guard guard(m_lock);
        m_clock = {};
    }
    m_changed.notify_all();
}

void MtcOutput::send(const uint8_t* bytes, size_t size)
{
    try {
        m_out->sendMessage(bytes, size);
    } catch (const RtMidiError&) {
        // The server went: what is due now is lost, the next goes out when it is back.
    }
}

void MtcOutput::run()
{
    // Each piece is due at its moment, whatever else the machine does: real-time where the
    // system allows it (as root, or with a real-time limit), as the sound threads run.
    const sched_param realtime{20};
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &realtime);
    std::unique_lock guard(m_lock);
    int sentMoves = m_moves;
    int64_t label = 0; // the frame whose label goes out, even
    int piece = 8;     // the next piece of it; 8: start a new label
    while (!m_stop) {
        if (!m_clock.told) {
            piece = 8;
            m_changed.wait(guard);
            continue;
        }
        const TimecodeRate rate = m_rate;
        const double fps = framesPerSecond(rate);
        if (m_moves != sentMoves) {
            sentMoves = m_moves;
            piece = 8;
            const std::vector<uint8_t> full =
                mtcFullFrame(timecodeAt(int64_t(std::floor(m_clock.frame + 1e-6)), rate), rate);
            guard.unlock();
            send(full.data(), full.size());
            guard.lock();
            continue;
        }
        if (!m_clock.running) {
            m_changed.wait(guard);
            continue;
        }
        const int64_t nowUs = steadyMicroseconds();
        const double now = m_clock.at(nowUs, fps);
        if (piece == 8 || now > double(label) + piece / 4.0 + 1) {
            // From the next even frame on (or again, after falling behind by a frame).
            label = int64_t(std::ceil(now - 1e-6));
            label += label % 2;
            piece = 0;
        }
        const double due = double(label) + piece / 4.0;
        const auto dueUs = m_clock.atUs + int64_t(std::llround((due - m_clock.frame) * 1e6 / fps));
        if (dueUs > nowUs) {
            m_changed.wait_until(
                guard, std::chrono::steady_clock::time_point(std::chrono::microseconds(dueUs)));
            continue; // told anew, or due now
        }
        const uint8_t message[2] = {0xF1, mtcQuarterFrames(timecodeAt(label, rate), rate)[piece]};
        if (++piece == 8) {
            label += 2;
            piece = 0;
        }
        guard.unlock();
        send(message, 2);
        guard.lock();
    }
}
