#include "media/sound_routing.h"

#include "media/sound_output.h"
#include "media/sound_route.h"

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

QStringList SoundRouting::devices()
{
    return SoundOutput::deviceNames();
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

bool SoundRouting::prelistening(int channel) const
{
    return route(channel).prelistening();
}

QList<SoundRouting::Missing> SoundRouting::missing() const
{
    QList<Missing> missing;
    for (const Output& output : m_outputs)
        if (!output.present)
            missing.append({output.name, output.wanted});
    return missing;
}

void SoundRouting::take(Output& output, const QStringList& devices, bool& changed)
{
    const bool present = output.wanted.isEmpty() || devices.contains(output.wanted);
    if (present == output.present)
        return;
    output.present = present;
    changed = true;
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
    const QStringList present = named ? devices() : QStringList();
    bool changed[3] = {};
    for (int i = 0; i < 3; ++i)
        take(m_outputs[i], present, changed[i]);
    const auto device = [](const Output& output) {
        return output.present ? output.wanted : QString();
    };
    for (int channel : {1, 2}) {
        SoundRoute& r = route(channel);
        const SoundRoute::Target was = r.target();
        r.setOutput(device(m_outputs[channel - 1]));
        r.setPrelisten(device(m_outputs[2]));
        if (!(r.target() == was) || r.needsApply())
            r.apply();
    }
}
