// MIDI Time Code in and out: quarter frames put together forward and backward, full frames,
// what is refused, and the messages sent for a label read back as that label.
#include "control/midi_timecode.h"

#include <QTest>

Q_DECLARE_METATYPE(TimecodeRate)

namespace {
// Feeds the pieces of consecutive labels from `from`, forward, as a sender at that rate does
// (four pieces a frame, a label every two frames); the readings in order.
QList<MtcReading> sendForward(MtcDecoder& decoder, const Timecode& from, TimecodeRate rate,
                              int labels, int firstPiece = 0)
{
    QList<MtcReading> readings;
    for (int n = 0; n < labels; ++n) {
        const auto pieces =
            mtcQuarterFrames(timecodeAt(frameCount(from, rate) + 2 * n, rate), rate);
        for (int piece = n == 0 ? firstPiece : 0; piece < 8; ++piece)
            if (const auto reading = decoder.quarterFrame(pieces[size_t(piece)]))
                readings.append(*reading);
    }
    return readings;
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
        QTest::newRow("24") << TimecodeRate::Fps24 << "00:59:59:22";
        QTest::newRow("30") << TimecodeRate::Fps30 << "10:20:30:28";
        QTest::newRow("29.97 drop-frame across a minute")
            << TimecodeRate::Fps2997Drop << "00:00:59;26";
        QTest::newRow("hours above 15") << TimecodeRate::Fps25 << "23:59:59:20";
    }
    // Each label is read as its last piece arrives, two frames on, at its own rate.
    void quarterFramesForward()
    {
        QFETCH(TimecodeRate, rate);
        QFETCH(QString, from);
        const Timecode start = *parseTimecode(from, rate);
        MtcDecoder decoder;
        const QList<MtcReading> readings = sendForward(decoder, start, rate, 4);
        QCOMPARE(readings.size(), 4);
        for (int n = 0; n < 4; ++n) {
            QCOMPARE(readings.at(n).rate, rate);
            QVERIFY(!readings.at(n).fullFrame);
            QCOMPARE(timecodeText(readings.at(n).timecode, rate),
                     timecodeText(timecodeAt(frameCount(start, rate) + 2 * n + 2, rate), rate));
        }
    }

    // Joining in the middle of a label: nothing until eight pieces have come in turn.
    void joinedInTheMiddle()
    {
        MtcDecoder decoder;
        const Timecode start{1, 0, 0, 0};
        const QList<MtcReading> readings = sendForward(decoder, start, TimecodeRate::Fps25, 3, 5);
        QCOMPARE(readings.size(), 2);
        QCOMPARE(readings.first().timecode, (Timecode{1, 0, 0, 4}));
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
