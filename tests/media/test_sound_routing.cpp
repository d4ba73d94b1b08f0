// Each channel's sound on the device it is routed to, recorded from PulseAudio null sinks: only
// there, to the pre-listen device with "PFL", back on the default device when its own goes
// away and on its own again when it returns, a chain sample for sample, and the meter.
#include "media/ff_player.h"
#include "media/media_clock.h"
#include "media/player_probe.h"
#include "media/pulse_server.h"
#include "media/sound_output.h"
#include "media/sound_routing.h"
#include "media/test_media.h"

#include <QTest>
#include <cmath>

namespace {
constexpr int Rate = 48000;
// The test tones: 440 Hz on Player A, 1 kHz on Player B, each at 1/8 of full scale made
// stereo (-3 dB).
constexpr double ToneA = 440, ToneB = 1000, ToneAmplitude = 4096 * M_SQRT1_2;

// The amplitude of the tone at `frequency` in these samples (Goertzel), 0..32768.
double amplitude(const QList<int16_t>& samples, double frequency)
{
    const double w = 2 * M_PI * frequency / Rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int16_t x : samples) {
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return samples.isEmpty() ? 0 : 2 * std::sqrt(std::max(0.0, power)) / samples.size();
}

int peak(const QList<int16_t>& samples)
{
    int p = 0;
    for (int16_t x : samples)
        p = std::max(p, std::abs(int(x)));
    return p;
}

// The largest step from one sample to the next and the longest run of zeros, between the
// first and the last sample that is not zero.
struct Continuity {
    int largestStep = 0;
    int longestZeros = 0;
    qsizetype frames = 0;
};
Continuity continuity(const QList<int16_t>& pcm)
{
    qsizetype first = 0, last = pcm.size() - 1;
    while (first < pcm.size() && pcm.at(first) == 0)
        ++first;
    while (last > first && pcm.at(last) == 0)
        --last;
    Continuity c;
    int zeros = 0;
    for (qsizetype i = first + 1; i <= last; ++i) {
        c.largestStep = std::max(c.largestStep, std::abs(pcm.at(i) - pcm.at(i - 1)));
        zeros = pcm.at(i) == 0 ? zeros + 1 : 0;
        c.longestZeros = std::max(c.longestZeros, zeros);
    }
    c.frames = last - first + 1;
    return c;
}

// A null sink for as long as a test needs it.
struct Sink {
    QString name;
    int module;
    explicit Sink(const QString& sinkName)
        : name(sinkName)
        , module(PulseServer::addSink(sinkName))
    {
        // Listed by SDL too (it hears of new devices on a thread of its own).
        if (!QTest::qWaitFor([this] { return SoundRouting::devices().contains(name); }, 5000))
            qFatal("the sink %s is not listed", qPrintable(name));
    }
    ~Sink()
    {
        if (module >= 0)
            PulseServer::removeSink(module);
    }
};

// Both channels' players and their routing.
struct Channels {
    TFFPlayer a, b;
    PlayerProbe probeA{a}, probeB{b};
    SoundRouting routing{a.soundRoute(), b.soundRoute()};
    QStringList notices;
    Channels(const SoundOutputSettings& settings)
    {
        a.Tag = 1;
        b.Tag = 2;
        QObject::connect(&routing, &SoundRouting::notice,
                         [this](const QString& text) { notices.append(text); });
        routing.setSettings(settings);
    }
    ~Channels()
    {
        a.Stop(true);
        b.Stop(true);
    }
    TFFPlayer& player(int channel) { return channel == 2 ? b : a; }
    void play(int channel, const QString& file, bool paused = false)
    {
        if (!player(channel).Open(media(file), nullptr, paused))
            qFatal("%s", qPrintable(player(channel).LastError()));
    }
};

// Waits until the recording holds `seconds` more, and gives the left channel of those.
QList<int16_t> recordFor(SinkRecording& recording, double seconds)
{
    const qsizetype from = recording.frames();
    if (!QTest::qWaitFor([&] { return recording.frames() >= from + qsizetype(seconds * Rate); },
                         int(seconds * 1000) + 5000))
        qFatal("the sink's monitor records nothing");
    return recording.left(from);
}
} // namespace

class TestSoundRouting : public QObject {
    Q_OBJECT
    std::unique_ptr<PulseServer> m_pulse;

private slots:
    void initTestCase()
    {
        m_pulse = std::make_unique<PulseServer>();
        QVERIFY2(m_pulse->ok(), "no PulseAudio server (pulseaudio, pulseaudio-utils)");
    }
    void cleanupTestCase()
    {
        SoundOutput::waitForClosedDevices();
        m_pulse.reset();
    }

    // Each channel's tone only on its own sink, at its volume.
    void eachChannelOnlyOnItsOwnSink()
    {
        Sink sinkA("SinkA"), sinkB("SinkB");
        SinkRecording recordA(sinkA.name), recordB(sinkB.name);
        Channels channels({sinkA.name, sinkB.name, {}, 0, 0});
        channels.play(1, "tone_long.wav");
        channels.play(2, "tone_1k_long.wav");
        QVERIFY(QTest::qWaitFor([&] { return peak(recordA.left()) > 0; }, 5000));
        recordFor(recordA, 0.3); // both started
        const QList<int16_t> a = recordFor(recordA, 0.5);
        const QList<int16_t> b = recordB.left(recordB.frames() - a.size());
        QVERIFY2(amplitude(a, ToneA) > 0.9 * ToneAmplitude,
                 qPrintable(QString::number(amplitude(a, ToneA))));
        QVERIFY2(amplitude(a, ToneB) < 20, qPrintable(QString::number(amplitude(a, ToneB))));
        QVERIFY2(amplitude(b, ToneB) > 0.9 * ToneAmplitude,
                 qPrintable(QString::number(amplitude(b, ToneB))));
        QVERIFY2(amplitude(b, ToneA) < 20, qPrintable(QString::number(amplitude(b, ToneA))));
        QVERIFY(channels.notices.isEmpty());

        // The volume, which a dissolve's "AUDIO" moves, is heard on the routed sink.
        channels.a.setAudioVolume(64);
        recordFor(recordA, 0.2);
        const double half = amplitude(recordFor(recordA, 0.5), ToneA);
        QVERIFY2(std::abs(half - ToneAmplitude / 2) < 0.05 * ToneAmplitude,
                 qPrintable(QString::number(half)));
    }

    // Player B off air (its volume at 0) is heard on the pre-listen device, at its own level,
    // while its audience sink stays silent; "PFL" off, the pre-listen is silent again.
    void prelistenBringsTheChannelOffAirToItsDevice()
    {
        Sink sinkA("SinkA"), sinkB("SinkB"), phones("Phones");
        SinkRecording recordA(sinkA.name), recordB(sinkB.name), recordPhones(phones.name);
        Channels channels({sinkA.name, sinkB.name, phones.name, 0, 0});
        channels.b.setAudioVolume(0);
        channels.play(1, "tone_long.wav");
        channels.play(2, "tone_1k_long.wav");
        channels.routing.setPrelistening(2, true);
        QVERIFY(QTest::qWaitFor([&] { return peak(recordPhones.left()) > 0; }, 5000));
        recordFor(recordPhones, 0.2);
        const QList<int16_t> phonesHeard = recordFor(recordPhones, 0.5);
        QVERIFY2(amplitude(phonesHeard, ToneB) > 0.9 * ToneAmplitude,
                 qPrintable(QString::number(amplitude(phonesHeard, ToneB))));
        QVERIFY(amplitude(phonesHeard, ToneA) < 20);
        QCOMPARE(peak(recordB.left()), 0);
        QVERIFY(amplitude(recordA.left(), ToneB) < 20);

        channels.routing.setPrelistening(2, false);
        channels.b.soundRoute().waitUntilApplied();
        recordFor(recordPhones, 0.3);
        QCOMPARE(peak(recordFor(recordPhones, 0.3)), 0);
        QVERIFY(amplitude(recordFor(recordA, 0.3), ToneA) > 0.9 * ToneAmplitude);
    }

    // Player B's delay holds its sound back on its sink, against the pre-listen, which
    // hears it as it goes into the delay (and which starts a buffer late: 43 ms).
    void theDelayHoldsTheSoundBack()
    {
        Sink sinkB("SinkB"), phones("Phones");
        SinkRecording recordB(sinkB.name), recordPhones(phones.name);
        Channels channels({{}, sinkB.name, phones.name, 0, 250});
        channels.routing.setPrelistening(2, true);
        channels.b.soundRoute().waitUntilApplied();
        const qsizetype fromB = recordB.frames(), fromPhones = recordPhones.frames();
        channels.play(2, "tone_1k_long.wav");
        const auto toneAt = [](const QList<int16_t>& samples) {
            qsizetype at = 0;
            while (at < samples.size() && std::abs(samples.at(at)) < ToneAmplitude / 2)
                ++at;
            return at;
        };
        QVERIFY(QTest::qWaitFor(
            [&] { return toneAt(recordB.left(fromB)) < recordB.frames() - fromB; }, 5000));
        const double lateMs =
            (toneAt(recordB.left(fromB)) - toneAt(recordPhones.left(fromPhones))) * 1000.0 / Rate;
        QVERIFY2(lateMs > 150 && lateMs < 300, qPrintable(QString::number(lateMs)));
    }

    // Player A's sink goes away while both play: A is on the default device within 500 ms
    // and told; B's tone goes on without a gap. A's sink back, A plays there again.
    void aSinkGoneFallsBackAndReturns()
    {
        auto sinkA = std::make_unique<Sink>("SinkA");
        Sink sinkB("SinkB");
        SinkRecording recordMain("Main"), recordB(sinkB.name);
        Channels channels({sinkA->name, sinkB.name, {}, 0, 0});
        channels.play(1, "tone_long.wav");
        channels.play(2, "tone_1k_long.wav");
        QVERIFY(QTest::qWaitFor([&] { return peak(recordB.left()) > 0; }, 5000));
        const qsizetype bFrom = recordB.frames();
        recordFor(recordMain, 0.3);
        QCOMPARE(peak(recordMain.left()), 0);

        const qsizetype gone = recordMain.frames();
        sinkA.reset();
        QVERIFY(
            QTest::qWaitFor([&] { return peak(recordMain.left(gone)) > ToneAmplitude / 2; }, 3000));
        const QList<int16_t> afterGone = recordMain.left(gone);
        qsizetype heard = 0;
        while (std::abs(afterGone.at(heard)) <= ToneAmplitude / 2)
            ++heard;
        QVERIFY2(heard < Rate / 2, qPrintable(QStringLiteral("%1 ms").arg(heard * 1000 / Rate)));
        qInfo("on the default device %lld ms after its own went away", heard * 1000 / Rate);
        QVERIFY(QTest::qWaitFor([&] { return !channels.routing.missing().isEmpty(); }, 1000));
        QCOMPARE(channels.routing.missing().first(), (SoundRouting::Missing{"Player A", "SinkA"}));
        QVERIFY2(channels.notices.join('\n').contains(
                     "Player A: the sound output \"SinkA\" is not present - playing to the "
                     "default device."),
                 qPrintable(channels.notices.join('\n')));

        Sink back("SinkA");
        SinkRecording recordBack(back.name);
        QVERIFY(QTest::qWaitFor([&] { return peak(recordBack.left()) > ToneAmplitude / 2; }, 3000));
        QVERIFY(channels.routing.missing().isEmpty());
        QVERIFY(channels.notices.last().contains("\"SinkA\" is back"));

        // Player B, from before the sink went until now: one unbroken tone.
        const Continuity b = continuity(recordB.left(bFrom));
        QVERIFY2(
            b.longestZeros <= 1 && b.largestStep <= 400,
            qPrintable(QStringLiteral("zeros %1, step %2").arg(b.longestZeros).arg(b.largestStep)));
    }

    // Two halves of one tone chained, and a loop, on a routed sink: the sink plays the whole
    // tone without a gap, an overlap or a sample lost.
    void aChainOnARoutedSinkIsContinuous_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("loop");
        QTest::newRow("next clip") << "tone_half_2.wav" << false;
        QTest::newRow("loop") << "tone_half_1.wav" << true;
    }
    void aChainOnARoutedSinkIsContinuous()
    {
        QFETCH(QString, next);
        QFETCH(bool, loop);
        Sink sinkA("SinkA");
        SinkRecording recordA(sinkA.name);
        {
            Channels channels({sinkA.name, {}, {}, 0, 0});
            // Opened paused, its device already plays (silence) when the tone starts: a
            // stream that starts on a sink makes the server rewind it, and its monitor then
            // loses what it had recorded of those milliseconds.
            channels.play(1, "tone_half_1.wav", true);
            recordFor(recordA, 0.2);
            channels.a.Resume();
            QString error;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return channels.a.Prepare(media(next), nullptr, {}, error) ==
                           TFFPlayer::Preparation::Ready;
                },
                5000));
            QVERIFY(QTest::qWaitFor([&] { return channels.probeA.states.contains(psEnd); }, 10000));
            channels.probeA.states.clear();
            QVERIFY(loop ? channels.a.TakeOverFollowingOn()
                         : channels.a.Open(media(next), nullptr, false));
            QVERIFY(QTest::qWaitFor([&] { return channels.probeA.states.contains(psEnd); }, 10000));
            // The device plays what it holds: until 0.2 s of silence.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const qsizetype frames = recordA.frames();
                    return frames > Rate / 5 && peak(recordA.left(frames - Rate / 5)) == 0;
                },
                5000));
        }
        const Continuity c = continuity(recordA.left());
        // The 440 Hz tone moves at most 167 from one sample to the next.
        QVERIFY2(c.largestStep <= 170, qPrintable(QString::number(c.largestStep)));
        QVERIFY2(c.longestZeros <= 1, qPrintable(QString::number(c.longestZeros)));
        QVERIFY2(std::abs(c.frames - 2 * Rate) <= 2, qPrintable(QString::number(c.frames)));
    }

    // A sine at -20 dBFS (1 kHz, stereo) as played: the meter reads -20 dBFS and, over the
    // 3 s window, -20 LUFS.
    void theMeterReadsThePlayedSound()
    {
        Sink sinkA("SinkA");
        Channels channels({sinkA.name, {}, {}, 0, 0});
        const SoundMeter& meter = channels.a.soundRoute().meter();
        channels.play(1, "sine_minus20.wav");
        QVERIFY(QTest::qWaitFor(
            [&] {
                return channels.probeA.positions.size() > 0 && channels.a.CurrentPTS() > 3300000;
            },
            8000));
        const SoundMeter::Reading r = meter.reading(MediaClock::now());
        QVERIFY2(std::abs(r.level + 20) <= 0.5, qPrintable(QString::number(r.level)));
        QVERIFY2(std::abs(r.peak + 20) <= 0.5, qPrintable(QString::number(r.peak)));
        QVERIFY(!r.clipped);
        QVERIFY2(std::abs(r.loudness + 20) <= 0.5, qPrintable(QString::number(r.loudness)));
    }
};

QTEST_GUILESS_MAIN(TestSoundRouting)
#include "test_sound_routing.moc"
