// Art-Net reception: the packet rules, and the receiver over real UDP on 127.0.0.x.
#include "control/artnet_packet.h"
#include "control/artnet_receiver.h"
#include "control/artnet_sender.h"
#include "control/dmx_mapping.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// Writes the announced data length into bytes 16 and 17, high byte first, so 513 becomes 0x02 then
// 0x01; the payload is left as it is, so the announced length can disagree with the bytes that are
// really there.
QByteArray withLength(QByteArray datagram, int length)
{
    datagram[16] = char(length >> 8);
    datagram[17] = char(length & 0xFF);
    return datagram;
}

// Turns a value into "subnet/universe/channel=value", such as "2/3/1=255", so a whole batch can be
// compared as one string list.
QString text(const DmxValue& v)
{
    return QStringLiteral("%1/%2/%3=%4").arg(v.subnet).arg(v.universe).arg(v.channel).arg(v.value);
}
} // namespace

class TestArtNet : public QObject {
    Q_OBJECT

    // Waits for the receiver's notice (or `ms`), then takes what waits, as text.
    QStringList received(ArtNetReceiver& receiver, int ms = 300)
    {
        // The wait always runs its full length, since nothing ends it early, so a check that
        // expects nothing still gives late datagrams time to arrive before the take.
        QTest::qWait(ms);
        QStringList values;
        // One take of up to 100000 values empties the queue for each check, so values never carry
        // over into the next check.
        for (const DmxValue& value : receiver.take(100000))
            values.append(text(value));
        return values;
    }

private slots:
    void theRulesOfAPacket_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<ArtNetVerdict>("verdict");
        // Net 0, subnet 2, universe 3. Each variant below changes one byte of this valid frame, so
        // each row tests exactly one rule.
        const QByteArray three = makeArtDmx(0, 2, 3, QByteArray("\x01\x02\x03", 3));
        QByteArray wrongId = three;
        wrongId[0] = 'a';
        QByteArray poll = three;
        poll[9] = 0x20; // OpCode 0x2000
        QByteArray nzs = three;
        nzs[9] = 0x51; // OpCode 0x5100
        QByteArray version13 = three;
        version13[11] = 13;
        QTest::newRow("three channels") << three << ArtNetVerdict::Dmx;
        // Seventeen bytes stop just short of the first data byte at offset 18.
        QTest::newRow("17 bytes") << three.left(17) << ArtNetVerdict::TooShort;
        QTest::newRow("wrong ID") << wrongId << ArtNetVerdict::NotArtNet;
        QTest::newRow("ArtPoll") << poll << ArtNetVerdict::Poll;
        // Even a poll must reach the protocol version at bytes 10 and 11 before its opcode counts.
        QTest::newRow("ArtPoll cut short") << makeArtPoll().left(11) << ArtNetVerdict::TooShort;
        QTest::newRow("ArtNzs") << nzs << ArtNetVerdict::OtherOpCode;
        QTest::newRow("version 13") << version13 << ArtNetVerdict::OldProtocol;
        // The three length rows are refused for different reasons: zero, more than 512, and more
        // announced than is present.
        QTest::newRow("length 0") << withLength(three, 0) << ArtNetVerdict::BadLength;
        QTest::newRow("length 513")
            << withLength(makeArtDmx(0, 0, 0, QByteArray(513, 1)), 513) << ArtNetVerdict::BadLength;
        QTest::newRow("512 announced, 20 present")
            << withLength(makeArtDmx(0, 0, 0, QByteArray(20, 1)), 512) << ArtNetVerdict::BadLength;
        // An odd channel count is still accepted as DMX.
        QTest::newRow("odd length") << makeArtDmx(0, 0, 0, QByteArray(5, 1)) << ArtNetVerdict::Dmx;
    }

    void theRulesOfAPacket()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(ArtNetVerdict, verdict);
        ArtDmx packet;
        QCOMPARE(parseArtNet(datagram, packet), verdict);
        // Only the three-channel row has length 3, so the field checks run for that row alone.
        if (verdict == ArtNetVerdict::Dmx && packet.length == 3) {
            QCOMPARE(packet.subnet, 2); // SubUni 0x23
            QCOMPARE(packet.universe, 3);
            // Values are indexed from zero, so index 2 is the third channel.
            QCOMPARE(packet.values[2], uint8_t(3));
        }
    }

    void onlyChangesAreReported()
    {
        ArtNetReceiver receiver;
        QCOMPARE(receiver.start(testArtNetSettings()), std::nullopt);
        ArtNetSender desk;
        QSignalSpy waiting(&receiver, &ArtNetReceiver::valuesWaiting);
        for (int i = 0; i < 100; ++i)
            QVERIFY(desk.frame(2, 3, QByteArray("\xFF\x00\x07", 3)));
        // A hundred identical frames give only three values, one for each channel's first sight.
        QCOMPARE(received(receiver), QStringList({"2/3/1=255", "2/3/2=0", "2/3/3=7"}));
        QVERIFY(!waiting.isEmpty());
        QVERIFY(desk.frame(2, 3, QByteArray("\xFE\x00\x07", 3)));
        QVERIFY(desk.frame(2, 3, QByteArray("\xFF\x00\x07", 3)));
        // Only channel 1 changed, first to 254 and then back to 255, so it is reported twice.
        QCOMPARE(received(receiver), QStringList({"2/3/1=254", "2/3/1=255"}));
        // A shorter frame keeps the channels it does not carry.
        QVERIFY(desk.frame(2, 3, QByteArray("\xFF", 1)));
        QVERIFY(desk.frame(2, 3, QByteArray("\xFF\x00\x07", 3)));
        QCOMPARE(received(receiver), QStringList());
        // 100 + 2 + 2 frames were accepted, even though the last two reported nothing.
        QCOMPARE(receiver.counters().accepted, uint64_t(104));
        QCOMPARE(receiver.counters().senders, QStringList{"127.0.0.3"});

        // Another Net and junk change nothing and move their counters.
        QVERIFY(desk.send(makeArtDmx(1, 2, 3, QByteArray("\x01", 1))));
        // Seventeen bytes of junk count as notArtNet, not tooShort, while a cut-short Art-Net
        // frame of the same size counts as tooShort; the ID is judged before the length.
        QVERIFY(desk.send(QByteArray(17, 'x')));
        QVERIFY(desk.send(makeArtDmx(0, 2, 3, QByteArray("\x01", 1)).left(17)));
        QCOMPARE(received(receiver), QStringList());
        const ArtNetCounters counters = receiver.counters();
        QCOMPARE(counters.otherNet, uint64_t(1));
        QCOMPARE(counters.notArtNet, uint64_t(1));
        QCOMPARE(counters.tooShort, uint64_t(1));
    }

    void aUniverseStaysWithItsFirstSender()
    {
        ArtNetReceiver receiver;
        QCOMPARE(receiver.start(testArtNetSettings()), std::nullopt);
        ArtNetSender first("127.0.0.3");
        ArtNetSender second("127.0.0.4");
        QVERIFY(first.frame(0, 0, QByteArray("\x10", 1)));
        // The first frame on 0/0 ties that universe to 127.0.0.3.
        QCOMPARE(received(receiver), QStringList{"0/0/1=16"});
        QVERIFY(second.frame(0, 0, QByteArray("\x20", 1)));
        QVERIFY(second.frame(0, 1, QByteArray("\x30", 1))); // another universe is free
        QCOMPARE(received(receiver), QStringList{"0/1/1=48"});
        // The second sender's frame on 0/0 is refused and counted, not reported.
        QCOMPARE(receiver.counters().otherSender, uint64_t(1));

        // Silence frees the universe; the new sender's first frame reports all it carries.
        ArtNetSettings quickRelease = testArtNetSettings();
        quickRelease.lockRelease = std::chrono::milliseconds(1000);
        // Starting again forgets what was reported, which is why the old value 16 is reported once
        // more below.
        QCOMPARE(receiver.start(quickRelease), std::nullopt);
        QVERIFY(first.frame(0, 0, QByteArray("\x10\x11", 2)));
        QCOMPARE(received(receiver), QStringList({"0/0/1=16", "0/0/2=17"}));
        QVERIFY(second.frame(0, 0, QByteArray("\x10\x12", 2)));
        QCOMPARE(received(receiver), QStringList());
        // The two received() waits of 300 ms plus this 500 ms come to 1.1 s, past the 1000 ms
        // release.
        QTest::qWait(500); // 1.1 s after the first sender's frame
        QVERIFY(second.frame(0, 0, QByteArray("\x10\x12", 2)));
        QCOMPARE(received(receiver), QStringList({"0/0/1=16", "0/0/2=18"}));
        QVERIFY(first.frame(0, 0, QByteArray("\x10\x11", 2))); // now locked out
        QCOMPARE(received(receiver), QStringList());

        // Taking every sender: the latest packet's values count.
        ArtNetSettings latest = testArtNetSettings();
        latest.sources = ArtNetSettings::Sources::Latest;
        QCOMPARE(receiver.start(latest), std::nullopt);
        QVERIFY(first.frame(0, 0, QByteArray("\x10", 1)));
        // The pause keeps the two senders' frames in a known order, so 32 comes after 16.
        QTest::qWait(100);
        QVERIFY(second.frame(0, 0, QByteArray("\x20", 1)));
        QCOMPARE(received(receiver), QStringList({"0/0/1=16", "0/0/1=32"}));
    }

    void aFloodKeepsEachChannelsLatestValue()
    {
        ArtNetReceiver receiver;
        QCOMPARE(receiver.start(testArtNetSettings()), std::nullopt);
        ArtNetSender desk;
        // 24 frames of 512 changing channels while nobody takes: 12,288 values.
        for (int frame = 0; frame < 24; ++frame) {
            // Frame n sets all 512 channels to n, so every frame changes every channel.
            QVERIFY(desk.frame(0, 0, QByteArray(512, char(frame))));
            QTest::qWait(5);
        }
        // Waits until all 24 frames are counted before anything is taken.
        QTRY_COMPARE(receiver.counters().accepted, uint64_t(24));
        // 12,288 values arrive, and everything beyond the queue's capacity counts as an overflow.
        QCOMPARE(receiver.counters().overflows, uint64_t(24 * 512 - ArtNetReceiver::QueueCapacity));
        QList<int> last(513, -1);
        int taken = 0;
        for (const DmxValue& value : receiver.take(100000)) {
            last[value.channel] = value.value;
            ++taken;
        }
        // The take gives the queued values first, then one latest value for each channel, which is
        // why each channel's last value is 23, the final frame's.
        QCOMPARE(taken, ArtNetReceiver::QueueCapacity + 512); // the queue, then one per channel
        for (int channel = 1; channel <= 512; ++channel)
            QCOMPARE(last.at(channel), 23);
    }

    void stoppingDropsWhatWaitsAndStartingAgainListens()
    {
        ArtNetReceiver receiver;
        QCOMPARE(receiver.start(testArtNetSettings()), std::nullopt);
        ArtNetSender desk;
        QVERIFY(desk.frame(0, 0, QByteArray("\x05", 1)));
        QTRY_COMPARE(receiver.counters().accepted, uint64_t(1));
        receiver.stop();
        QVERIFY(!receiver.isRunning());
        // Stopping empties the queue.
        QCOMPARE(receiver.take(10).size(), 0);
        QVERIFY(desk.frame(0, 0, QByteArray("\x06", 1)));
        // A frame sent while stopped is never seen.
        QCOMPARE(received(receiver, 100), QStringList());

        QCOMPARE(receiver.start(testArtNetSettings()), std::nullopt);
        QVERIFY(desk.frame(0, 0, QByteArray("\x06", 1)));
        // After starting again, 6 is reported even though it was sent earlier, because the stopped
        // receiver never counted that frame.
        QCOMPARE(received(receiver), QStringList{"0/0/1=6"});
    }

    void aTakenPortIsAnError()
    {
        QUdpSocket other;
        QVERIFY(other.bind(QHostAddress("127.0.0.5"), ArtNetReceiver::Port));
        ArtNetReceiver receiver;
        ArtNetSettings settings;
        settings.address = QHostAddress("127.0.0.5");
        const auto error = receiver.start(settings);
        QVERIFY(error);
        QVERIFY2(error->startsWith("Art-Net cannot listen on 127.0.0.5 port 6454"),
                 qPrintable(*error));
        // A failed start leaves the receiver not running, rather than half started.
        QVERIFY(!receiver.isRunning());
    }

    void theSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(ArtNetSettings::FileName);
        // With no file yet, load gives the default address, any IPv4.
        QCOMPARE(ArtNetSettings::load(path).address, QHostAddress(QHostAddress::AnyIPv4));
        ArtNetSettings settings;
        settings.address = QHostAddress("127.0.0.9");
        settings.net = 5;
        settings.sources = ArtNetSettings::Sources::Latest;
        QVERIFY(settings.save(path));
        const ArtNetSettings read = ArtNetSettings::load(path);
        QCOMPARE(read.address, QHostAddress("127.0.0.9"));
        QCOMPARE(read.net, 5);
        QCOMPARE(read.sources, ArtNetSettings::Sources::Latest);
        // Nonsense falls back to the defaults.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Both keys are unusable here, so each falls back separately to its default.
        file.write("[General]\naddress=nowhere\nnet=300\n");
        file.close();
        QCOMPARE(ArtNetSettings::load(path).address, QHostAddress(QHostAddress::AnyIPv4));
        QCOMPARE(ArtNetSettings::load(path).net, 0);
    }

    void theMapsFirstRowDecides()
    {
        DmxMapping mapping;
        mapping.load({{"Command", "OpacityB", 0, 0, 0, 5, -1},
                      {"Action", "Go", 3, 0, 0, 1, 255},
                      {"Action", "Later", 4, 0, 0, 1, 255},  // behind "Go"
                      {"Command", "VolumeA", 0, 0, 0, 1, 0}, // the value-0 row of channel 1
                      {"Action", "Odd", 5, 0, 0, 7, -1}});   // an Action row marked -1
        // Channel 1 at 255 matches the "Go" row, id 3, and never the "Later" row below it.
        QCOMPARE(mapping.match(0, 0, 1, 255).action, std::optional<int>(3));
        QCOMPARE(mapping.match(0, 0, 1, 254).action, std::nullopt);
        QCOMPARE(mapping.match(0, 0, 1, 0).action, std::nullopt); // first row is a Command
        // A Command row marked -1 matches any value on its channel.
        QCOMPARE(mapping.match(0, 0, 5, 77).command, std::optional<QString>("OpacityB"));
        QCOMPARE(mapping.match(0, 1, 5, 77).command, std::nullopt); // subnet 1
        // Channel 1 has no -1 row, so 77 finds no command there.
        QCOMPARE(mapping.match(0, 0, 1, 77).command, std::nullopt); // no -1 row
        QCOMPARE(mapping.match(0, 0, 7, 10).command, std::nullopt); // an Action row
    }
};

// No widget is made here, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestArtNet)
#include "test_artnet.moc"
