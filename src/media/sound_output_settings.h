#pragma once

#include <QString>

// Where each channel's sound goes, kept in the cache folder by the devices' names (a name
// stays right when the sound system numbers its devices otherwise): the device of Player A,
// of Player B and of the pre-listen, each "Default" (empty here) or a device's name, and a
// delay per channel to line the sound up with a projector's latency.
struct SoundOutputSettings {
    static inline const QString FileName = QStringLiteral("audio.ini");
    static inline const QString Default = QStringLiteral("Default");
    static constexpr int MaximumDelayMs = 500;

    QString outputA; // empty: the sound system's default device
    QString outputB;
    QString prelisten;
    int delayA = 0; // ms, 0..MaximumDelayMs
    int delayB = 0;

    // The file's settings; the defaults for what it lacks, a delay beyond its range at its end.
    static SoundOutputSettings load(const QString& path);
    bool save(const QString& path) const;

    const QString& output(int channel) const { return channel == 2 ? outputB : outputA; }
    int delayMs(int channel) const { return channel == 2 ? delayB : delayA; }
};
