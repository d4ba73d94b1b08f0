// Timecode labels and frame counts at the show rates, drop-frame's skipped labels above all.
#include "control/timecode.h"

#include <QTest>

// Registers the rate type with Qt's meta-type system, which QTest::addColumn and QFETCH need for a
// custom column type.
Q_DECLARE_METATYPE(TimecodeRate)

class TestTimecode : public QObject {
    Q_OBJECT
private slots:
    // Each row both ways: the frame count gives the label, the label the frame count.
    void labelsAndFrameCounts_data()
    {
        QTest::addColumn<TimecodeRate>("rate");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<QString>("label");
        const auto row = [](const char* name, TimecodeRate rate, qint64 frames, const char* label) {
            QTest::newRow(name) << rate << frames << QString(label);
        };
        row("24: start", TimecodeRate::Fps24, 0, "00:00:00:00");
        row("24: last of a second", TimecodeRate::Fps24, 23, "00:00:00:23");
        row("24: an hour", TimecodeRate::Fps24, 86400, "01:00:00:00");
        row("25: a second", TimecodeRate::Fps25, 25, "00:00:01:00");
        row("25: 10:00:00:00", TimecodeRate::Fps25, 900000, "10:00:00:00");
        row("30: a minute", TimecodeRate::Fps30, 1800, "00:01:00:00");
        row("30: the last of a day", TimecodeRate::Fps30, 2591999, "23:59:59:29");
        // Drop-frame: ;00 and ;01 are skipped at every minute but the tenth ones.
        row("df: the last of the first minute", TimecodeRate::Fps2997Drop, 1799, "00:00:59;29");
        // The first minute has 1800 frames (0 to 1799), so frame 1800 opens minute one, whose ;00
        // and ;01 labels do not exist.
        row("df: the next skips two labels", TimecodeRate::Fps2997Drop, 1800, "00:01:00;02");
        // Minutes one to nine hold 1798 frames each, so minute two starts at 1800 + 1798 = 3598.
        row("df: the second minute", TimecodeRate::Fps2997Drop, 3598, "00:02:00;02");
        row("df: before the tenth minute", TimecodeRate::Fps2997Drop, 17981, "00:09:59;29");
        // 1800 + 9 × 1798 = 17982: every tenth minute keeps all its labels, so no skip here.
        row("df: the tenth minute skips none", TimecodeRate::Fps2997Drop, 17982, "00:10:00;00");
        row("df: its second label", TimecodeRate::Fps2997Drop, 17983, "00:10:00;01");
        row("df: the eleventh minute", TimecodeRate::Fps2997Drop, 19782, "00:11:00;02");
        // An hour is six ten-minute blocks of 17982 frames, 107892 in all; 24 of them minus one
        // gives the last frame of the day, 2589407.
        row("df: an hour of labels", TimecodeRate::Fps2997Drop, 107892, "01:00:00;00");
        row("df: 23:59:59;29", TimecodeRate::Fps2997Drop, 2589407, "23:59:59;29");
    }
    void labelsAndFrameCounts()
    {
        QFETCH(TimecodeRate, rate);
        QFETCH(qint64, frames);
        QFETCH(QString, label);
        // Frames to label first; the parse below then checks the label maps back to the same
        // count, so one row tests both directions.
        QCOMPARE(timecodeText(timecodeAt(frames, rate), rate), label);
        const auto parsed = parseTimecode(label, rate);
        QVERIFY(parsed);
        QCOMPARE(frameCount(*parsed, rate), frames);
    }

    // Every frame of the first hour of drop-frame goes to a label that exists and back.
    void dropFrameRoundTrip()
    {
        constexpr auto rate = TimecodeRate::Fps2997Drop;
        for (qint64 frames = 0; frames < 107892; ++frames) {
            const Timecode t = timecodeAt(frames, rate);
            // isValid catches a label that drop-frame skips, which a round trip through frameCount
            // alone could let through.
            if (!isValid(t, rate) || frameCount(t, rate) != frames)
                QFAIL(
                    qPrintable(QStringLiteral("%1 -> %2").arg(frames).arg(timecodeText(t, rate))));
        }
        // An hour of drop-frame labels is an hour of real time to within a frame.
        QVERIFY(std::abs(107892 / framesPerSecond(rate) - 3600) < 1 / framesPerSecond(rate));
    }

    void labelsRefused_data()
    {
        QTest::addColumn<TimecodeRate>("rate");
        QTest::addColumn<QString>("text");
        // At 29.97 drop-frame, minute one has no ;00 label.
        QTest::newRow("skipped by drop-frame") << TimecodeRate::Fps2997Drop << "00:01:00;00";
        QTest::newRow("frame 25 at 25") << TimecodeRate::Fps25 << "00:00:00:25";
        QTest::newRow("24 hours") << TimecodeRate::Fps25 << "24:00:00:00";
        QTest::newRow("minute 60") << TimecodeRate::Fps30 << "00:60:00:00";
        // Three fields: the frame field is required.
        QTest::newRow("no frames") << TimecodeRate::Fps25 << "00:00:00";
        QTest::newRow("letters") << TimecodeRate::Fps25 << "aa:bb:cc:dd";
        QTest::newRow("empty") << TimecodeRate::Fps25 << "";
    }
    void labelsRefused()
    {
        QFETCH(TimecodeRate, rate);
        QFETCH(QString, text);
        QVERIFY(!parseTimecode(text, rate));
    }

    void rateNames()
    {
        for (const TimecodeRate rate : {TimecodeRate::Fps24, TimecodeRate::Fps25,
                                        TimecodeRate::Fps2997Drop, TimecodeRate::Fps30})
            QCOMPARE(rateNamed(rateName(rate)), rate);
        QCOMPARE(rateName(TimecodeRate::Fps2997Drop), QString("29.97df"));
        // The bare rate name without the "df" suffix is not accepted as a rate name.
        QVERIFY(!rateNamed("29.97"));
        QVERIFY(!rateNamed(""));
    }
};

QTEST_GUILESS_MAIN(TestTimecode)
#include "test_timecode.moc"
