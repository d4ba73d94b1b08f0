// MIDI Time Code in and out: quarter frames put together forward and backward, full frames,
// what is refused, and the messages sent for a label read back as that label.
#include "control/midi_timecode.h"

#include <QTest>

Q_DECLARE_METATYPE(TimecodeRate)

namespace {
// Where a reading says the sender's clock stood, in quarter frames since 00:00:00:00 (round
// the clock after 24 h).
int64_t quarterPosition(const MtcReading& reading)
{
    const int64_t day = 4 * frameCount({24, 0, 0, 0}, reading.rate);
    return ((4 * frameCount(reading.timecode, reading.rate) + reading.quarters) % day + day) % day;
}
} // namespace

class TestMidiTimecode : public QObject {
    Q_OBJECT
private slots:
    void quarterFramesForward_data()
    {
        QTest::addColumn<TimecodeRate>("rate");
        QTest::addColumn<QString>("from");
        QTest::newRow("25") << TimecodeRate::Fps25 << "01:00:00:00";
        QTest::newRow("24 across an hour") << TimecodeRate::Fps24 << "00:59:59:18";
        QTest::newRow("30 across a second") << TimecodeRate::Fps30 << "10:20:30:24";
        QTest::newRow("25 across 16 seconds") << TimecodeRate::Fps25 << "10:20:15:20";
        QTest::newRow("29.97 drop-frame across a minute")
            << TimecodeRate::Fps2997Drop << "00:00:59;24";
        QTest::newRow("across 16 minutes") << TimecodeRate::Fps25 << "02:15:59:20";
        QTest::newRow("across 16 hours") << TimecodeRate::Fps25 << "15:59:59:20";
        QTest::newRow("across midnight") << TimecodeRate::Fps25 << "23:59:59:20";
    }
    // Joined at any piece of a running sender: from the eighth piece in turn on, each piece
    // reads where the sender's clock stood when it sent it, whatever carried over between the
    // two labels it was put together from.
    void quarterFramesForward()
    {
        QFETCH(TimecodeRate, rate);
        QFETCH(QString, from);
        const int64_t start = frameCount(*parseTimecode(from, rate), rate);
        for (int join = 0; join < 8; ++join) {
            MtcDecoder decoder;
            int received = 0;
            for (int64_t quarter = join; quarter < 8 * 6; ++quarter) {
                const int64_t label = start + quarter / 8 * 2;
                const auto reading = decoder.quarterFrame(
                    mtcQuarterFrames(timecodeAt(label, rate), rate)[size_t(quarter % 8)]);
                if (++received < 8) {
                    QVERIFY(!reading);
                    continue;
                }
                QVERIFY2(reading,
                         qPrintable(
                             QStringLiteral("joined at %1, piece %2").arg(join).arg(quarter % 8)));
                QCOMPARE(reading->rate, rate);
                QVERIFY(!reading->fullFrame);
                const MtcReading truth{timecodeAt(start, rate), rate, false, int(quarter)};
                QCOMPARE(quarterPosition(*reading), quarterPosition(truth));
            }
        }
    }

    // A piece that does not fit the label is no reading, nor are the next six: the pieces
    // before it belong to the other side of the jump. Eight in turn from it on are read.
    void aJumpIsReadOnceEightPiecesFitIt()
    {
        MtcDecoder decoder;
        const auto send = [&](int64_t label, int piece) {
            return decoder.quarterFrame(mtcQuarterFrames(timecodeAt(label, TimecodeRate::Fps25),
                                                         TimecodeRate::Fps25)[size_t(piece)]);
        };
        for (int piece = 0; piece < 8; ++piece)
            send(100, piece);
        QVERIFY(send(102, 0));
        QVERIFY(!send(520, 1)); // the sender jumped: frames 20 and not 2
        for (int piece = 2; piece < 8; ++piece)
            QVERIFY(!send(520, piece));
        const auto next = send(522, 0);
        QVERIFY(next);
        QCOMPARE(quarterPosition(*next), 4 * 522);
    }

    // Pieces backward (7 down to 0) read the label two frames back; a piece out of turn
    // starts again.
    void backwardAndOutOfTurn()
    {
        MtcDecoder decoder;
        const auto pieces = mtcQuarterFrames({0, 10, 0, 10}, TimecodeRate::Fps25);
        std::optional<MtcReading> reading;
        for (int piece = 7; piece >= 0; --piece)
            reading = decoder.quarterFrame(pieces[size_t(piece)]);
        QVERIFY(reading);
        QCOMPARE(reading->timecode, (Timecode{0, 10, 0, 8}));

        MtcDecoder broken;
        for (int piece : {0, 1, 2, 4, 5, 6, 7}) // piece 3 lost
            QVERIFY(!broken.quarterFrame(pieces[size_t(piece)]));
    }

    void fullFrames()
    {
        MtcDecoder decoder;
        const Timecode at{13, 14, 15, 16};
        for (const TimecodeRate rate : {TimecodeRate::Fps24, TimecodeRate::Fps25,
                                        TimecodeRate::Fps2997Drop, TimecodeRate::Fps30}) {
            const std::vector<uint8_t> message = mtcFullFrame(at, rate);
            const auto reading = decoder.systemExclusive(message.data(), message.size());
            QVERIFY(reading);
            QCOMPARE(*reading, (MtcReading{at, rate, true}));
        }
        // Known bytes: 01:02:03:04 at 25 (rate code 1 in the hours).
        const std::vector<uint8_t> sent = mtcFullFrame({1, 2, 3, 4}, TimecodeRate::Fps25);
        QCOMPARE(sent, (std::vector<uint8_t>{0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04,
                                             0xF7}));
        // A device's own number instead of "all" is taken too.
        std::vector<uint8_t> toDevice = sent;
        toDevice[2] = 0x05;
        QVERIFY(decoder.systemExclusive(toDevice.data(), toDevice.size()));
    }

    void fullFramesRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
        QTest::newRow("cut short") << hex("f07f7f010121020304");
        QTest::newRow("no end") << hex("f07f7f01012102030400");
        QTest::newRow("another message") << hex("f07f7f01022102030404f7");
        QTest::newRow("non-real-time") << hex("f07e7f010121020304f7");
        QTest::newRow("frame 25 at 25") << hex("f07f7f010121020319f7");
        QTest::newRow("a skipped drop-frame label") << hex("f07f7f010140010000f7");
        QTest::newRow("empty") << QByteArray();
    }
    void fullFramesRefused()
    {
        QFETCH(QByteArray, bytes);
        MtcDecoder decoder;
        QVERIFY(!decoder.systemExclusive(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                         size_t(bytes.size())));
    }
};

QTEST_GUILESS_MAIN(TestMidiTimecode)
#include "test_midi_timecode.moc"
