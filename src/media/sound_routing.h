#pragma once

#include "media/sound_output_settings.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

class SoundRoute;

// Both channels' sound where the sound outputs' settings send it, kept there while devices
// come and go: a device named that is not present plays to the default device until it is
// back, and an output whose device went away opens it again (or the default) within a check.
// The pre-listen follows the same way. Each change is told.
//
// Threads: the user-interface thread; the outputs follow on threads of their own.
class SoundRouting : public QObject {
    Q_OBJECT
public:
    static constexpr int CheckIntervalMs = 100;

    // The routes of Player A and Player B.
    SoundRouting(SoundRoute& a, SoundRoute& b, QObject* parent = nullptr);

    // Takes them at once; a device named that is not present is told.
    void setSettings(const SoundOutputSettings& settings);
    const SoundOutputSettings& settings() const { return m_settings; }
    // "PFL": the channel's sound also goes to the pre-listen device.
    void setPrelistening(int channel, bool on);

    // The output devices the sound system lists now, by name. A device that went away and
    // came back is listed under its own name, not as "Name (2)".
    static QStringList devices();
    // The name the sound system lists the device `wanted` under now ("Name" or, having been
    // away, "Name (2)" ...); empty when it is not present.
    static QString listedAs(const QString& wanted, const QStringList& listed);
    struct Missing {
        QString output; // "Player A", "Player B", "Pre-listen"
        QString device;
        bool operator==(const Missing&) const = default;
    };
    // The devices named in the settings that were not present at the last check.
    QList<Missing> missing() const;
    // Looks whether the devices are there and the outputs on them (the timer does every
    // CheckIntervalMs).
    void check();

signals:
    // A device went away or came back, or is not present: what plays where now.
    void notice(const QString& text);
    void prelisteningChanged(int channel, bool on);

private:
    struct Output {
        QString name;     // "Player A" ...
        QString wanted;   // the settings' device; empty: the default
        QString listedAs; // its name in the sound system's list; empty: the default
        bool present = true;
    };
    SoundRoute& route(int channel) const { return channel == 2 ? m_b : m_a; }
    // Where the output's device is listed now; its going away or coming back is told.
    void take(Output& output, const QStringList& listed);

    SoundRoute& m_a;
    SoundRoute& m_b;
    SoundOutputSettings m_settings;
    Output m_outputs[3]; // A, B, the pre-listen
    QTimer m_timer;
};
