/*
 * Every CheckIntervalMs, looks up which of the three wanted devices the sound system lists and
 * under what name, and points both routes there. check() passes each Output through take(), which
 * records its listedAs and emits a notice when its presence changes. It then sets each route's
 * output and pre-listen device and calls apply() when the target changed or an output needs it. An
 * empty wanted name means the default device and always counts as present.
 */
#include "media/sound_routing.h"

#include "media/sound_output.h"
#include "media/sound_route.h"

#include <QRegularExpression>

SoundRouting::SoundRouting(SoundRoute& a, SoundRoute& b, QObject* parent)
    : QObject(parent)
    , m_a(a)
    , m_b(b)
    , m_outputs{{QStringLiteral("Player A")},
                {QStringLiteral("Player B")},
                {QStringLiteral("Pre-listen")}}
{
    m_timer.setInterval(CheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SoundRouting::check);
    m_timer.start();
}

namespace {
// SDL tells devices of one name apart by a number: "Name (2)". A device that went away gets one
// when it comes back before its old entry is cleared.
const QRegularExpression numbered(QStringLiteral("^(.*) \\((\\d+)\\)$"));
} // namespace

QString SoundRouting::listedAs(const QString& wanted, const QStringList& listed)
{
    // An empty wanted name stays empty, meaning the default device. An exact listing wins over a
    // numbered one.
    if (wanted.isEmpty() || listed.contains(wanted))
        return wanted;
    for (const QString& name : listed) {
        const QRegularExpressionMatch match = numbered.match(name);
        // For example, when "USB" is wanted and only "USB (2)" is listed, this returns "USB (2)".
        if (match.hasMatch() && match.captured(1) == wanted)
            return name;
    }
    return {};
}

QStringList SoundRouting::devices()
{
    const QStringList listed = SoundOutput::deviceNames();
    QStringList names;
    for (const QString& name : listed) {
        const QRegularExpressionMatch match = numbered.match(name);
        // A numbered name counts as renumbered only when listedAs maps its base name back to it.
        // "USB (2)" becomes "USB" when "USB" is absent, but it stays "USB (2)" when "USB" is also
        // listed. Each name appears once.
        const bool renumbered = match.hasMatch() && listedAs(match.captured(1), listed) == name;
        const QString own = renumbered ? match.captured(1) : name;
        if (!names.contains(own))
            names.append(own);
    }
    return names;
}

void SoundRouting::setSettings(const SoundOutputSettings& settings)
{
    m_settings = settings;
    m_outputs[0].wanted = settings.outputA;
    m_outputs[1].wanted = settings.outputB;
    m_outputs[2].wanted = settings.prelisten;
    for (Output& output : m_outputs)
        output.present = true; // told again when missing
    m_a.setDelayMs(settings.delayA);
    m_b.setDelayMs(settings.delayB);
    check();
}

void SoundRouting::setPrelistening(int channel, bool on)
{
    if (route(channel).prelistening() == on)
        return;
    route(channel).setPrelistening(on);
    route(channel).apply();
    emit prelisteningChanged(channel, on);
}

QList<SoundRouting::Missing> SoundRouting::missing() const
{
    QList<Missing> missing;
    for (const Output& output : m_outputs)
        if (!output.present)
            missing.append({output.name, output.wanted});
    return missing;
}

void SoundRouting::take(Output& output, const QStringList& listed)
{
    const QString listedAs = SoundRouting::listedAs(output.wanted, listed);
    const bool present = output.wanted.isEmpty() || !listedAs.isEmpty();
    output.listedAs = listedAs;
    if (present == output.present)
        return;
    output.present = present;
    emit notice(
        present
            ? QStringLiteral("%1: the sound output \"%2\" is back.").arg(output.name, output.wanted)
            : QStringLiteral("%1: the sound output \"%2\" is not present - playing "
                             "to the default device.")
                  .arg(output.name, output.wanted));
}

void SoundRouting::check()
{
    bool named = false;
    for (const Output& output : m_outputs)
        named = named || !output.wanted.isEmpty();
    // With only defaults wanted, the list is not fetched at all, since listedAs returns an empty
    // wanted name unchanged.
    const QStringList listed = named ? SoundOutput::deviceNames() : QStringList();
    for (Output& output : m_outputs)
        take(output, listed);
    for (int channel : {1, 2}) {
        SoundRoute& r = route(channel);
        const SoundRoute::Target was = r.target();
        r.setOutput(m_outputs[channel - 1].listedAs);
        r.setPrelisten(m_outputs[2].listedAs);
        // needsApply() also catches an output whose device went away while the target stayed the
        // same.
        if (!(r.target() == was) || r.needsApply())
            r.apply();
    }
}
