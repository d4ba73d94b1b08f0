/*
 * Converts SMPTE labels to frame counts since midnight and back, checks and formats labels, and
 * maps rates to and from their settings words. frameCount() and timecodeAt() are inverses for
 * valid labels. For drop-frame, frameCount() subtracts the skipped labels and timecodeAt() adds
 * them back before splitting the count into fields.
 */
#include "control/timecode.h"

#include <QRegularExpression>

namespace {
// A drop-frame minute that is not a tenth one has 1800 labels less its two skipped ones.
constexpr int64_t DropFramesPerMinute = 30 * 60 - 2;          // 1798
// Ten minutes hold 18000 labels less two in each of the nine minutes that are not tenth ones.
constexpr int64_t DropFramesPerTenMinutes = 30 * 600 - 2 * 9; // 17982
constexpr int64_t HoursPerDay = 24;
} // namespace

int nominalFps(TimecodeRate rate)
{
    switch (rate) {
    case TimecodeRate::Fps24:
        return 24;
    case TimecodeRate::Fps25:
        return 25;
    case TimecodeRate::Fps2997Drop:
    // Drop-frame labels count 30 a second like 30 fps.
    case TimecodeRate::Fps30:
        break;
    }
    return 30;
}

double framesPerSecond(TimecodeRate rate)
{
    return rate == TimecodeRate::Fps2997Drop ? 30000.0 / 1001 : nominalFps(rate);
}

int64_t frameCount(const Timecode& t, TimecodeRate rate)
{
    const int64_t fps = nominalFps(rate);
    const int64_t minutes = int64_t(t.hours) * 60 + t.minutes;
    int64_t frames = (minutes * 60 + t.seconds) * fps + t.frames;
    if (rate == TimecodeRate::Fps2997Drop)
        frames -= 2 * (minutes - minutes / 10);
    return frames;
}

Timecode timecodeAt(int64_t frames, TimecodeRate rate)
{
    const int64_t fps = nominalFps(rate);
    const int64_t day = rate == TimecodeRate::Fps2997Drop
                            ? DropFramesPerTenMinutes * 6 * HoursPerDay
                            : fps * 3600 * HoursPerDay;
    // Wraps into one day, negatives included: −1 becomes the day's last frame.
    frames = ((frames % day) + day) % day;
    if (rate == TimecodeRate::Fps2997Drop) {
        // Put back the labels skipped before this frame: 18 in every ten minutes, 2 in each
        // minute of the ten after its first.
        const int64_t tens = frames / DropFramesPerTenMinutes;
        const int64_t rest = frames % DropFramesPerTenMinutes;
        // The first two frames of each ten-minute block skip nothing. For example, rest 1800 gives
        // (1798/1798)·2 = 2, so the frame becomes 1802, which is 00:01:00;02. Rest 1799 adds
        // nothing, giving 00:00:59;29.
        frames += 18 * tens + (rest > 1 ? 2 * ((rest - 2) / DropFramesPerMinute) : 0);
    }
    Timecode t;
    t.frames = int(frames % fps);
    t.seconds = int(frames / fps % 60);
    t.minutes = int(frames / fps / 60 % 60);
    // Hours stay below 24 because of the wrap above.
    t.hours = int(frames / fps / 3600);
    return t;
}

bool isValid(const Timecode& t, TimecodeRate rate)
{
    if (t.hours < 0 || t.hours >= HoursPerDay || t.minutes < 0 || t.minutes > 59 || t.seconds < 0 ||
        t.seconds > 59 || t.frames < 0 || t.frames >= nominalFps(rate))
        return false;
    // At second 0, frames 00 and 01 exist in drop-frame only at minutes 0, 10, 20 and so on. For
    // example, 00:01:00;00 is refused and 00:10:00;00 is accepted.
    return rate != TimecodeRate::Fps2997Drop || t.seconds != 0 || t.frames > 1 ||
           t.minutes % 10 == 0;
}

QString timecodeText(const Timecode& t, TimecodeRate rate)
{
    return QStringLiteral("%1:%2:%3%4%5")
        .arg(t.hours, 2, 10, QChar('0'))
        .arg(t.minutes, 2, 10, QChar('0'))
        .arg(t.seconds, 2, 10, QChar('0'))
        .arg(rate == TimecodeRate::Fps2997Drop ? ';' : ':')
        .arg(t.frames, 2, 10, QChar('0'));
}

std::optional<Timecode> parseTimecode(const QString& text, TimecodeRate rate)
{
    // Hours take one or two digits and the other fields exactly two. The separator before the
    // frames may be ':', ';' or '.', whatever the rate.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})[:;.](\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const Timecode t{match.captured(1).toInt(), match.captured(2).toInt(),
                     match.captured(3).toInt(), match.captured(4).toInt()};
    // Out-of-range fields and skipped drop-frame labels give nullopt.
    if (!isValid(t, rate))
        return std::nullopt;
    return t;
}

QString rateName(TimecodeRate rate)
{
    return rate == TimecodeRate::Fps2997Drop ? QStringLiteral("29.97df")
                                             : QString::number(nominalFps(rate));
}

std::optional<TimecodeRate> rateNamed(const QString& name)
{
    for (const TimecodeRate rate :
         {TimecodeRate::Fps24, TimecodeRate::Fps25, TimecodeRate::Fps2997Drop, TimecodeRate::Fps30})
        if (name.trimmed().compare(rateName(rate), Qt::CaseInsensitive) == 0)
            return rate;
    return std::nullopt;
}
