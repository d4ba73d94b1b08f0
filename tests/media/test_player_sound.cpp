// The sound a player actually plays, written to a file by SDL's "disk" driver.
#include "media/ff_player.h"
#include "media/player_probe.h"
#include "media/sound_output.h"
#include "media/test_media.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Played {
    QList<int16_t> samples; // as written to the device, interleaved
    int hookChannels = 0;
    int hookRate = 0;
    QSet<int16_t> hookValues;
    QList<int64_t> hookTimes;
};

// Plays a file to its end with the sound written to a file, and returns what was played.
// With a next file, that one is prepared to follow on at the end, and taken over as the
// console's next clip is, or as its loop is (the same file going round).
enum class TakenOver { AsNextClip, AsLoop };
Played play(const QString& file, const std::function<void(TFFPlayer&)>& setUp,
            const QString& next = {}, TakenOver takenOver = TakenOver::AsNextClip)
{
    QTemporaryDir dir;
    const QString output = dir.filePath("played.raw");
    qputenv("SDL_DISKAUDIOFILE", output.toLocal8Bit());
    Played played;
    {
        TFFPlayer player;
        PlayerProbe probe(player);
        player.setAudioHook(true);
        std::mutex hookMutex;
        player.OnAudioHook = [&](TFFPlayer*, int64_t pts, uint8_t* samples, int bytes, int rate,
                                 int channels) {
            std::lock_guard lock(hookMutex);
            played.hookRate = rate;
            played.hookChannels = channels;
            played.hookTimes.append(pts);
            const auto* pcm = reinterpret_cast<const int16_t*>(samples);
            for (int i = 0; i < bytes / 2; i += 97)
                played.hookValues.insert(pcm[i]);
        };
        if (setUp)
            setUp(player);
        if (!player.Open(media(file), nullptr, false))
            qFatal("%s", qPrintable(player.LastError()));
        if (!next.isEmpty()) {
            QString error;
            if (!QTest::qWaitFor(
                    [&] {
                        return player.Prepare(media(next), nullptr, {}, error) ==
                               TFFPlayer::Preparation::Ready;
                    },
                    5000))
                qFatal("not prepared: %s", qPrintable(error));
        }
        if (!QTest::qWaitFor([&] { return probe.states.contains(psEnd); }, 10000))
            qFatal("no end");
        if (!next.isEmpty()) {
            probe.states.clear();
            const bool taken = takenOver == TakenOver::AsLoop
                                   ? player.TakeOverFollowingOn()
                                   : player.Open(media(next), nullptr, false);
            if (!taken || !QTest::qWaitFor([&] { return probe.states.contains(psEnd); }, 10000))
                qFatal("the next file did not play to its end");
        }
        QTest::qWait(150); // the device plays what it holds
        player.Stop(true);
    }
    SoundOutput::waitForClosedDevices();
    QFile raw(output);
    if (raw.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = raw.readAll();
        const auto* pcm = reinterpret_cast<const int16_t*>(bytes.constData());
        played.samples = QList<int16_t>(pcm, pcm + bytes.size() / 2);
    }
    return played;
}

QSet<int16_t> nonZero(const QList<int16_t>& samples, int* count = nullptr)
{
    QSet<int16_t> values;
    int n = 0;
    for (int16_t sample : samples)
        if (sample != 0) {
            values.insert(sample);
            ++n;
        }
    if (count)
        *count = n;
    return values;
}
} // namespace

class TestPlayerSound : public QObject {
    Q_OBJECT
private slots:
    void volumeAndMuteOnThePlayedSamples_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<bool>("mute");
        QTest::addColumn<int>("expected"); // the constant half-scale sample as played
        QTest::newRow("128 is bit-exact") << 128 << false << 16384;
        QTest::newRow("64 halves") << 64 << false << 8192;
        QTest::newRow("0 is silent") << 0 << false << 0;
        QTest::newRow("mute at 128") << 128 << true << 0;
    }
    void volumeAndMuteOnThePlayedSamples()
    {
        QFETCH(int, volume);
        QFETCH(bool, mute);
        QFETCH(int, expected);
        const Played played = play("dc.wav", [&](TFFPlayer& player) {
            player.setAudioVolume(volume);
            player.setMute(mute);
        });
        QVERIFY(played.samples.size() > 48000); // about a second of stereo was played
        int count = 0;
        const QSet<int16_t> values = nonZero(played.samples, &count);
        if (expected == 0) {
            QVERIFY(values.isEmpty());
        } else {
            QCOMPARE(values, QSet<int16_t>({int16_t(expected)}));
            QVERIFY(count >= 2 * 48000 * 9 / 10); // nearly all of the second
        }
        // The hook sees the decoded samples, whatever the volume.
        QCOMPARE(played.hookValues, QSet<int16_t>({16384}));
        QCOMPARE(played.hookRate, 48000);
        QCOMPARE(played.hookChannels, 2);
        for (int i = 1; i < played.hookTimes.size(); ++i)
            QVERIFY(played.hookTimes.at(i) > played.hookTimes.at(i - 1));
    }

    // Slowed down, each buffer grows beyond what was decoded: all of it is played, with no
    // silent holes, and nothing is written outside the buffer.
    void slowerSoundIsStretchedWhole()
    {
        const Played played = play("tone.wav", [](TFFPlayer& player) {
            player.setSyncType(stExternal);
            player.setPlaybackSpeed(0.5);
        });
        QVERIFY2(played.samples.size() > 2 * 48000 * 18 / 10,
                 qPrintable(QString::number(played.samples.size())));
        // From its first sound to its last, no silence longer than a few samples lies in the
        // tone (a sine crosses zero, it does not rest there); before and after it the device
        // plays silence.
        const QList<int16_t>& samples = played.samples;
        const auto sounding = [](int16_t sample) { return sample != 0; };
        const qsizetype first =
            std::find_if(samples.cbegin(), samples.cend(), sounding) - samples.cbegin();
        const qsizetype last =
            samples.crend() - std::find_if(samples.crbegin(), samples.crend(), sounding) - 1;
        QVERIFY(last - first > 2 * 48000 * 3 / 2);
        qsizetype longestSilence = 0;
        for (qsizetype i = first, silence = 0; i <= last; ++i) {
            silence = samples.at(i) == 0 ? silence + 1 : 0;
            longestSilence = std::max(longestSilence, silence);
        }
        QVERIFY2(longestSilence <= 8, qPrintable(QString::number(longestSilence)));
    }

    // Two halves of one tone, the second following on at the end of the first: the played
    // sound is the whole tone, with no silence, no sample lost or played twice at the seam.
    void aChainSoundsAsOneTone_data()
    {
        QTest::addColumn<QString>("played");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("takenOver");
        QTest::newRow("two halves chained") << "tone_half_1.wav"
                                            << "tone_half_2.wav" << int(TakenOver::AsNextClip);
        // A second of whole periods, played twice round.
        QTest::newRow("a loop") << "tone_half_1.wav"
                                << "tone_half_1.wav" << int(TakenOver::AsLoop);
    }
    void aChainSoundsAsOneTone()
    {
        QFETCH(QString, played);
        QFETCH(QString, next);
        QFETCH(int, takenOver);
        const Played sound = play(played, {}, next, TakenOver(takenOver));
        const QList<int16_t>& pcm = sound.samples;
        qsizetype first = 0;
        while (first < pcm.size() && pcm.at(first) == 0)
            ++first;
        qsizetype last = pcm.size() - 1;
        while (last > first && pcm.at(last) == 0)
            --last;
        // Left channel: a 440 Hz tone at 1/8 of full scale moves at most 236 from one sample
        // to the next; a gap or a lost piece jumps further (unless it falls on a crossing
        // of zero, which the count below catches).
        int largestStep = 0;
        int zeroRun = 0, longestZeroRun = 0;
        for (qsizetype i = first + 2; i <= last; i += 2) {
            largestStep = std::max(largestStep, std::abs(pcm.at(i) - pcm.at(i - 2)));
            zeroRun = pcm.at(i) == 0 ? zeroRun + 1 : 0;
            longestZeroRun = std::max(longestZeroRun, zeroRun);
        }
        QVERIFY2(largestStep <= 240, qPrintable(QString::number(largestStep)));
        QVERIFY2(longestZeroRun <= 1, qPrintable(QString::number(longestZeroRun)));
        const qsizetype frames = (last - first) / 2 + 1;
        QVERIFY2(std::abs(frames - 96000) <= 2, qPrintable(QString::number(frames)));
    }

    void aSixChannelDeviceForFivePointOne()
    {
        const Played played =
            play("tone_51.flac", [](TFFPlayer& player) { player.setAudioChannels(6); });
        QCOMPARE(played.hookChannels, 6);
        QVERIFY(played.samples.size() > 6 * 40000);
    }
};

QTEST_GUILESS_MAIN(TestPlayerSound)
#include "test_player_sound.moc"
