// The sound meter against signals of known level: peaks in dBFS, the hold, the clipping lamp
// and the short-term loudness of the EBU R128 reference tone.
#include "media/sound_meter.h"

#include <QTest>
#include <cmath>
#include <vector>

namespace {
constexpr int Rate = 48000;
constexpr int Block = 2048; // one sound device buffer

// `seconds` of a stereo sine of this peak (dBFS) fed block by block from `start`; the time
// after the last block.
double feedSine(SoundMeter& meter, double dbfs, double seconds, double start = 0,
                double frequency = 1000)
{
    const double amplitude = 32768 * std::pow(10, dbfs / 20);
    std::vector<int16_t> block(Block * 2);
    const int blocks = int(seconds * Rate / Block);
    for (int b = 0; b < blocks; ++b) {
        for (int i = 0; i < Block; ++i) {
            const double t = double(b * Block + i) / Rate;
            const auto sample = int16_t(std::clamp(
                std::lrint(amplitude * std::sin(2 * M_PI * frequency * t)), -32768L, 32767L));
            block[size_t(2 * i)] = block[size_t(2 * i + 1)] = sample;
        }
        meter.add(block.data(), Block, 2, Rate, start + double(b + 1) * Block / Rate);
    }
    return start + double(blocks) * Block / Rate;
}
} // namespace

class TestSoundMeter : public QObject {
    Q_OBJECT
private slots:
    void levelOfASine_data()
    {
        QTest::addColumn<double>("dbfs");
        QTest::addColumn<double>("reads");
        QTest::newRow("-20 dBFS") << -20.0 << -20.0;
        QTest::newRow("-6 dBFS") << -6.0 << -6.0;
        QTest::newRow("-45 dBFS") << -45.0 << -45.0;
        QTest::newRow("below the floor") << -75.0 << SoundMeter::Floor;
    }
    void levelOfASine()
    {
        QFETCH(double, dbfs);
        QFETCH(double, reads);
        SoundMeter meter;
        const double end = feedSine(meter, dbfs, 1.0);
        // Read between two buffers, as the console does at any moment.
        for (const double after : {0.0, 0.02, 0.04}) {
            const SoundMeter::Reading r = meter.reading(end + after);
            QVERIFY2(std::abs(r.level - reads) <= 0.5, qPrintable(QString::number(r.level)));
            QVERIFY2(std::abs(r.peak - reads) <= 0.5, qPrintable(QString::number(r.peak)));
            QVERIFY(!r.clipped);
        }
    }

    // EBU Tech 3341, case 1: a stereo 1 kHz sine at -23 dBFS reads -23 LUFS.
    void loudnessOfTheReferenceTone()
    {
        SoundMeter meter;
        const double end = feedSine(meter, -23, 4.0);
        const double loudness = meter.reading(end).loudness;
        QVERIFY2(std::abs(loudness + 23) <= 0.2, qPrintable(QString::number(loudness)));
        // 3 s of it at -33 dBFS: the short-term window holds only the quieter tone.
        const double later = feedSine(meter, -33, 3.2, end);
        QVERIFY2(std::abs(meter.reading(later).loudness + 33) <= 0.2,
                 qPrintable(QString::number(meter.reading(later).loudness)));
    }

    // After a loud passage the level falls 20 dB a second, the peak stays for 2 s, and a
    // sample at full scale lights the lamp for 2 s.
    void fallHoldAndClip()
    {
        SoundMeter meter;
        double t = feedSine(meter, 0, 0.3); // full scale: clipped
        const double loudEnd = t;
        t = feedSine(meter, -40, 1.0, t);
        SoundMeter::Reading r = meter.reading(t);
        const double fallen = -20 * (t - loudEnd - 0.1);
        QVERIFY2(std::abs(r.level - fallen) <= 0.5, qPrintable(QString::number(r.level)));
        QVERIFY2(std::abs(r.peak) <= 0.5, qPrintable(QString::number(r.peak)));
        QVERIFY(r.clipped);
        t = feedSine(meter, -40, 1.5, t);
        r = meter.reading(t);
        QVERIFY2(std::abs(r.level + 40) <= 0.5, qPrintable(QString::number(r.level)));
        // The hold let the full-scale peak go: it holds what the level fell to since.
        QVERIFY2(r.peak <= -36 && r.peak >= -40.5, qPrintable(QString::number(r.peak)));
        QVERIFY(!r.clipped);

        // Nothing more played (paused): the level falls and the loudness is gone.
        const double quietFor = 0.6;
        r = meter.reading(t + quietFor);
        QVERIFY2(std::abs(r.level - (-40 - 20 * (quietFor - 0.1))) <= 0.5,
                 qPrintable(QString::number(r.level)));
        QCOMPARE(meter.reading(t + 2.5).level, SoundMeter::Floor);
        QCOMPARE(meter.reading(t + quietFor).loudness, SoundMeter::LoudnessFloor);
    }
};

QTEST_GUILESS_MAIN(TestSoundMeter)
#include "test_sound_meter.moc"
