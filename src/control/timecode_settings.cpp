/*
 * Reads and writes TimecodeSettings as an ini file through QSettings, keeping the source as a word
 * and each channel as a letter. load starts from the defaults and takes a key only when it reads
 * as a known word, a number in range or a valid timecode, so a key that is missing or malformed
 * leaves that field at its default.
 */
#include "control/timecode_settings.h"

#include "shared/settings_files.h"

#include <QSettings>

namespace {
// "A" and "B" are matched in either case; anything else, the empty string included, is 0: no
// channel.
int channelNamed(const QString& letter)
{
    if (letter.compare("A", Qt::CaseInsensitive) == 0)
        return 1;
    if (letter.compare("B", Qt::CaseInsensitive) == 0)
        return 2;
    return 0;
}
} // namespace

QString sourceName(TimecodeSettings::Source source)
{
    switch (source) {
    case TimecodeSettings::Source::Mtc:
        return QStringLiteral("mtc");
    case TimecodeSettings::Source::Ltc:
        return QStringLiteral("ltc");
    case TimecodeSettings::Source::None:
        break;
    }
    // None, and any value outside the enum, is written as "none".
    return QStringLiteral("none");
}

QString channelLetter(int channel)
{
    return channel == 1 ? QStringLiteral("A") : channel == 2 ? QStringLiteral("B") : QString();
}

TimecodeSettings TimecodeSettings::load(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    TimecodeSettings settings;
    settings.active = file.value("active", false).toBool();
    const QString source = file.value("source").toString().trimmed().toLower();
    // The word is trimmed and lowered first, so " MTC " reads as Mtc; an unknown word leaves the
    // source at None.
    for (const Source s : {Source::None, Source::Mtc, Source::Ltc})
        if (source == sourceName(s))
            settings.source = s;
    settings.input = wholeText(file.value("input"));
    // The rate is read before the offset because the offset is parsed at the rate.
    if (const auto rate = rateNamed(file.value("rate").toString().trimmed()))
        settings.rate = *rate;
    bool isNumber = false;
    const int freewheel = file.value("freewheel").toInt(&isNumber);
    // A freewheel that is not a number or lies outside 0..MaxFreewheelMs, say 20000, leaves the
    // default of 2000.
    if (isNumber && freewheel >= 0 && freewheel <= MaxFreewheelMs)
        settings.freewheelMs = freewheel;
    settings.outChannel = channelNamed(file.value("mtcout").toString().trimmed());
    settings.ltcOutput = wholeText(file.value("ltcout"));
    // An offset that does not parse at the loaded rate leaves the offset at 0 frames.
    if (const auto offset = parseTimecode(file.value("offset").toString().trimmed(), settings.rate))
        settings.offsetFrames = frameCount(*offset, settings.rate);
    settings.followChannel = channelNamed(file.value("follow").toString().trimmed());
    return settings;
}

bool TimecodeSettings::save(const QString& path) const
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue("active", active);
    file.setValue("source", sourceName(source));
    file.setValue("input", input);
    file.setValue("rate", rateName(rate));
    file.setValue("freewheel", freewheelMs);
    file.setValue("mtcout", channelLetter(outChannel));
    file.setValue("ltcout", ltcOutput);
    // With colons whatever the rate: an ini file takes a ';' for the start of a comment.
    file.setValue("offset", timecodeText(timecodeAt(offsetFrames, rate), TimecodeRate::Fps25));
    file.setValue("follow", channelLetter(followChannel));
    // Written out at once, so that status reports whether this save reached the file.
    file.sync();
    return file.status() == QSettings::NoError;
}
