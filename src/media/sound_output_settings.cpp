/*
 * Reads and writes each channel's device name and delay in an INI file through QSettings. An empty
 * name in memory and the word Default on disk both mean the sound system's default device: load
 * turns the word into an empty name, and save turns an empty name back into the word.
 */
#include "media/sound_output_settings.h"

#include "shared/settings_files.h"

#include <QSettings>
#include <algorithm>

namespace {
QString deviceName(const QSettings& file, const char* key)
{
    const QString name = wholeText(file.value(key)); // ALSA's names hold commas
    return name == SoundOutputSettings::Default ? QString() : name;
}

int delay(const QSettings& file, const char* key)
{
    bool isNumber = false;
    const int ms = file.value(key, 0).toInt(&isNumber);
    // A value that is not a number reads as 0. A number outside the range is clamped, so 900
    // becomes MaximumDelayMs (500) and -20 becomes 0.
    return isNumber ? std::clamp(ms, 0, SoundOutputSettings::MaximumDelayMs) : 0;
}
} // namespace

SoundOutputSettings SoundOutputSettings::load(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    SoundOutputSettings settings;
    settings.outputA = deviceName(file, "outputA");
    settings.outputB = deviceName(file, "outputB");
    settings.prelisten = deviceName(file, "prelisten");
    settings.delayA = delay(file, "delayA");
    settings.delayB = delay(file, "delayB");
    return settings;
}

bool SoundOutputSettings::save(const QString& path) const
{
    QSettings file(path, QSettings::IniFormat);
    const auto name = [](const QString& device) { return device.isEmpty() ? Default : device; };
    file.setValue("outputA", name(outputA));
    file.setValue("outputB", name(outputB));
    file.setValue("prelisten", name(prelisten));
    file.setValue("delayA", delayA);
    file.setValue("delayB", delayB);
    file.sync();
    return file.status() == QSettings::NoError;
}
