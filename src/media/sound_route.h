#pragma once

#include "media/detached_work.h"
#include "media/sound_meter.h"

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class SoundOutput;

// Where one player's sound goes: the device it plays on, the pre-listen device it also goes
// to while the operator listens to it there, and the delay before it is heard; and its meter.
// The outputs that play the player's sound follow a change on threads of their own: opening a
// device takes a while, and neither the console nor the other channel waits for it.
//
// Threads: any; the outputs' sound threads read delayMs() and feed the meter.
class SoundRoute {
public:
    struct Target {
        QString output;    // the device's name; empty: the sound system's default
        QString prelisten; // the same for the pre-listen device
        bool prelistening = false;
        bool operator==(const Target&) const = default;
    };

    Target target() const;
    // Each takes effect on every output of the route (apply()).
    void setOutput(const QString& device);
    void setPrelisten(const QString& device);
    void setPrelistening(bool on);
    bool prelistening() const { return target().prelistening; }
    void setDelayMs(int ms) { m_delayMs = ms; }
    int delayMs() const { return m_delayMs; }

    SoundMeter& meter() { return m_meter; }
    const SoundMeter& meter() const { return m_meter; }

    // An output that plays this route's sound from now on (until it is freed).
    void attach(const std::shared_ptr<SoundOutput>& output);
    // Every output takes the target, and one whose device went away opens it again.
    void apply();
    // An output's device (or its pre-listen device) went away, or the target has not been
    // taken yet.
    bool needsApply();
    // Until the outputs have taken the target (for tests).
    void waitUntilApplied() { m_work.waitForAll(); }

private:
    std::vector<std::shared_ptr<SoundOutput>> outputs();

    mutable std::mutex m_mutex;
    Target m_target;                                   // under m_mutex
    std::vector<std::weak_ptr<SoundOutput>> m_outputs; // under m_mutex
    std::atomic<int> m_delayMs{0};
    SoundMeter m_meter;
    DetachedWork m_work; // last: its end waits for the work that uses the rest
};
