// OSC reception: datagrams made by liblo's own client, decoded, read against the address
// space, and received over real UDP on 127.0.0.1.
#include "control/osc_receiver.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>
#include <lo/lo.h>

namespace {
// A message as liblo writes it: `types` says how to read `values`.
QByteArray message(const char* address, const char* types = "", const QVariantList& values = {})
{
    lo_message m = lo_message_new();
    // Each character of types picks one adder and takes the value at the same index, so values
    // needs at least as many entries as types has characters, since QList::at does not check its
    // range. A character with no case adds nothing.
    for (int i = 0; types[i]; ++i) {
        const QVariant& v = values.at(i);
        switch (types[i]) {
        case 'i':
            lo_message_add_int32(m, v.toInt());
            break;
        case 'h':
            lo_message_add_int64(m, v.toLongLong());
            break;
        case 'f':
            lo_message_add_float(m, v.toFloat());
            break;
        case 'd':
            lo_message_add_double(m, v.toDouble());
            break;
        case 's':
            lo_message_add_string(m, v.toString().toUtf8().constData());
            break;
        case 'T':
            lo_message_add_true(m);
            break;
        // The blob is always the same four bytes, whatever the value. Its entry in values only
        // keeps the indexes of values and types in step.
        case 'b': {
            lo_blob blob = lo_blob_new(4, "abcd");
            lo_message_add_blob(m, blob);
            lo_blob_free(blob);
            break;
        }
        }
    }
    size_t size = 0;
    // With no buffer given, liblo allocates one and reports its length in size. The QByteArray
    // constructor copies those bytes, so the buffer and the message can be freed before returning.
    void* data = lo_message_serialise(m, address, nullptr, &size);
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    free(data);
    lo_message_free(m);
    return bytes;
}

// A bundle of messages (address, types, values) due `ahead` seconds from now (0: at once).
QByteArray bundle(const QList<std::tuple<const char*, const char*, QVariantList>>& messages,
                  double ahead = 0)
{
    // The immediate tag means "at once". Otherwise the NTP time is moved forward by ahead seconds;
    // frac counts 2^32ths of a second. For example, sec 100 with frac 2^31 (0.5 s) and ahead 2
    // gives 102.5, so sec is 102 and frac is 0.5 × 2^32 = 2147483648. A negative ahead gives a tag
    // in the past.
    lo_timetag tag = LO_TT_IMMEDIATE;
    if (ahead != 0) {
        lo_timetag_now(&tag);
        const double seconds = tag.sec + tag.frac / 4294967296.0 + ahead;
        tag.sec = uint32_t(seconds);
        tag.frac = uint32_t((seconds - tag.sec) * 4294967296.0);
    }
    lo_bundle b = lo_bundle_new(tag);
    std::vector<QByteArray> keep;
    for (const auto& [address, types, values] : messages) {
        lo_message m = lo_message_new();
        // Only 's' and 'f' get their own adders here. Every other type character is written as a
        // 32-bit integer.
        for (int i = 0; types[i]; ++i)
            if (types[i] == 's')
                lo_message_add_string(m, values.at(i).toString().toUtf8().constData());
            else if (types[i] == 'f')
                lo_message_add_float(m, values.at(i).toFloat());
            else
                lo_message_add_int32(m, values.at(i).toInt());
        // The bundle holds the message from here on. lo_bundle_free_recursive below frees the
        // bundle together with its messages, so m is not freed on its own.
        lo_bundle_add_message(b, address, m);
    }
    size_t size = 0;
    void* data = lo_bundle_serialise(b, nullptr, &size);
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    free(data);
    lo_bundle_free_recursive(b);
    return bytes;
}

// What a command does, in one line: "lines PLAY,A", "action Opening", "level A opacity 0.5 f".
QString describe(const std::variant<OscCommand, OscRefusal>& result)
{
    // Refusals become three fixed words. Any refusal other than UnknownAddress and TooLong reads
    // "wrong type".
    if (const OscRefusal* refusal = std::get_if<OscRefusal>(&result))
        return *refusal == OscRefusal::UnknownAddress ? "unknown address"
               : *refusal == OscRefusal::TooLong      ? "too long"
                                                      : "wrong type";
    const OscCommand& c = std::get<OscCommand>(result);
    switch (c.kind) {
    case OscCommand::Kind::Lines:
        return "lines " + c.text;
    case OscCommand::Kind::Action:
        return "action " + c.text;
    case OscCommand::Kind::Hello:
        return "hello";
    case OscCommand::Kind::Level:
        // Channel 1 reads A and any other channel reads B. The " f" suffix lets a row tell a
        // fractional value from an integer one, e.g. "opacity 0.5 f" against "opacity 128".
        // QString::arg prints a double in its shortest form, so 1.0 prints as "1".
        return QStringLiteral("level %1 %2 %3%4")
            .arg(c.channel == 1 ? 'A' : 'B')
            .arg(c.text)
            .arg(c.value)
            .arg(c.fraction ? " f" : "");
    }
    // This is reached only by a kind that has no case above, and gives an empty string.
    return {};
}

// A datagram that cannot be read, or that holds no message or several, yields "not one message",
// so the row fails with a readable difference instead of a crash.
QString commandOf(const QByteArray& datagram)
{
    const auto messages = readOscDatagram(datagram);
    if (!messages || messages->size() != 1)
        return "not one message";
    return describe(oscCommand(messages->first()));
}
} // namespace

class TestOsc : public QObject {
    Q_OBJECT

private slots:
    void theAddressSpace_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("command");
        const auto row = [](const char* name, const QByteArray& datagram, const char* command) {
            QTest::newRow(name) << datagram << QString(command);
        };
        row("a script line", message("/quillon/script", "s", {"LOAD,A,12|PLAY,A"}),
            "lines LOAD,A,12|PLAY,A");
        // The surrounding blanks of the name are trimmed, so " Opening " acts as "Opening".
        row("an action by name", message("/quillon/action", "s", {" Opening "}), "action Opening");
        row("a stage", message("/quillon/stage", "s", {"Main"}), "lines LOADSTAGE,Main,ON");
        row("play A", message("/quillon/A/play"), "lines PLAY,A");
        row("pause B", message("/quillon/B/pause"), "lines PAUSE,B");
        row("stop A", message("/quillon/A/stop"), "lines STOP,A");
        row("cut B", message("/quillon/B/cut"), "lines BUTTONCLICK,B,CUT");
        row("dissolve A", message("/quillon/A/dissolve"), "lines BUTTONCLICK,A,DISSOLVE");
        row("load B", message("/quillon/B/load", "i", {12}), "lines LOAD,B,12");
        // A 64-bit integer ('h') is taken as a load code just like a 32-bit one.
        row("load with a 64-bit code", message("/quillon/A/load", "h", {7}), "lines LOAD,A,7");
        row("opacity as a float", message("/quillon/A/opacity", "f", {0.5}),
            "level A opacity 0.5 f");
        row("opacity as an integer", message("/quillon/B/opacity", "i", {128}),
            "level B opacity 128");
        row("hue as a double", message("/quillon/A/hue", "d", {-0.25}), "level A hue -0.25 f");
        row("brightness", message("/quillon/A/brightness", "i", {-40}), "level A brightness -40");
        row("saturation", message("/quillon/B/saturation", "f", {1}), "level B saturation 1 f");
        row("volume", message("/quillon/B/volume", "i", {70}), "level B volume 70");
        row("a feedback receiver's hello", message("/quillon/hello"), "hello");
        // Refused.
        row("another program's address", message("/other/A/play"), "unknown address");
        row("no such word", message("/quillon/A/rewind"), "unknown address");
        row("no such channel", message("/quillon/C/play"), "unknown address");
        row("too deep", message("/quillon/A/play/now"), "unknown address");
        row("the root alone", message("/quillon/"), "unknown address");
        row("a script without its line", message("/quillon/script"), "wrong type");
        row("a script of blanks", message("/quillon/script", "s", {"  "}), "wrong type");
        row("a script as a number", message("/quillon/script", "i", {3}), "wrong type");
        row("play with an argument", message("/quillon/A/play", "i", {1}), "wrong type");
        row("hello with an argument", message("/quillon/hello", "i", {1}), "wrong type");
        row("load by name", message("/quillon/A/load", "s", {"12"}), "wrong type");
        row("opacity as a string", message("/quillon/A/opacity", "s", {"0.5"}), "wrong type");
        row("opacity as a blob", message("/quillon/A/opacity", "b", {0}), "wrong type");
        row("opacity as true", message("/quillon/A/opacity", "T", {true}), "wrong type");
        row("opacity with two values", message("/quillon/A/opacity", "ff", {0.5, 0.5}),
            "wrong type");
        // A script as long as a command server's line, and one byte longer.
        const QString longest = QString("PLAY,A|").repeated(600).left(4096);
        QTest::newRow("a script of 4096 bytes")
            << message("/quillon/script", "s", {longest}) << "lines " + longest;
        row("a script of 4097 bytes", message("/quillon/script", "s", {longest + 'x'}), "too long");
        // A name becomes part of a script line: it cannot smuggle in another.
        row("a stage with a comma", message("/quillon/stage", "s", {"Main,PLAY,A"}), "wrong type");
        row("a stage with a bar", message("/quillon/stage", "s", {"Main|STOP,A"}), "wrong type");
    }
    void theAddressSpace()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, command);
        QCOMPARE(commandOf(datagram), command);
    }

    void bundlesAndMalformedDatagrams()
    {
        // A bundle's messages in order, bundles inside too.
        const QByteArray inner = bundle({{"/quillon/B/play", "", {}}});
        QByteArray outer = bundle({{"/quillon/A/play", "", {}}, {"/quillon/A/stop", "", {}}});
        // An element of an OSC bundle is a big-endian size followed by its content. Appending the
        // inner bundle this way makes it a third element of outer, after its two messages, and it
        // is read in that order.
        const quint32 size = qToBigEndian(quint32(inner.size()));
        outer += QByteArray(reinterpret_cast<const char*>(&size), 4) + inner;
        const auto read = readOscDatagram(outer);
        QVERIFY(read);
        QStringList addresses;
        for (const OscMessage& m : *read)
            addresses.append(m.address);
        QCOMPARE(addresses, QStringList({"/quillon/A/play", "/quillon/A/stop", "/quillon/B/play"}));
        // A bundle with the immediate tag gives a delay of exactly 0.
        QCOMPARE(read->first().delay, 0.0);

        // A time tag ahead becomes the delay; one behind is at once.
        const auto ahead = readOscDatagram(bundle({{"/quillon/A/play", "", {}}}, 2.0));
        QVERIFY(ahead && ahead->size() == 1);
        // The lower bound leaves room for the time spent between building the bundle and reading
        // it.
        QVERIFY2(ahead->first().delay > 1.9 &&
                     ahead->first().delay < 2.001, // the tag is a double of ~4e9 s
                 qPrintable(QString::number(ahead->first().delay)));
        const auto behind = readOscDatagram(bundle({{"/quillon/A/play", "", {}}}, -5.0));
        QVERIFY(behind && behind->first().delay == 0);

        // Anything cut short or not OSC at all.
        const QByteArray good = message("/quillon/A/opacity", "f", {0.5});
        QByteArray wrongSize = outer;
        // Bytes 16 to 19 hold the first element's size, after the 8 bytes of "#bundle\0" and the
        // 8-byte time tag. Byte 19 is its lowest byte, so adding 4 makes the size claim four bytes
        // more.
        wrongSize[19] = char(wrongSize[19] + 4); // the first element claims more than there is
        QByteArray deep = bundle({{"/quillon/A/play", "", {}}});
        // Each pass wraps the previous datagram as the only element of a new empty bundle. After
        // ten passes the play message lies eleven bundles deep.
        for (int depth = 0; depth < 10; ++depth) {
            const quint32 length = qToBigEndian(quint32(deep.size()));
            deep = bundle({}) + QByteArray(reinterpret_cast<const char*>(&length), 4) + deep;
        }
        // good is 28 bytes: the 18-character address padded to 20, then ",f" padded to 4, then a
        // 4-byte float. So left(16) ends inside the address, size − 4 drops the float, and "x"
        // makes 29 bytes.
        const QList<std::pair<const char*, QByteArray>> malformed = {
            {"empty", QByteArray()},
            {"text", QByteArray("PLAY,A\r\n")},
            {"no type tags, cut", good.left(16)},
            {"cut inside the float", good.left(good.size() - 4)},
            {"not a multiple of four", good + "x"},
            {"a bundle's element too long", wrongSize},
            {"a bundle header alone", QByteArray("#bundle\0", 8)},
            {"bundles ten deep", deep},
            {"zeros", QByteArray(64, '\0')},
        };
        for (const auto& [name, datagram] : malformed)
            QVERIFY2(!readOscDatagram(datagram), name);
        // good itself reads, so each refusal above comes from the change made to it, not from its
        // base.
        QVERIFY(readOscDatagram(good));
    }

    // Real datagrams from liblo's client to the receiver's socket on 127.0.0.1.
    void theReceiverOverUdp()
    {
        OscReceiver receiver;
        OscSettings settings;
        settings.address = QHostAddress::LocalHost;
        // The port is found free just before start binds to it.
        settings.port = freePort();
        // This passes only when start's result converts to false for a local port.
        QVERIFY(!receiver.start(settings));
        QSignalSpy waiting(&receiver, &OscReceiver::commandsWaiting);
        lo_address to = lo_address_new("127.0.0.1", QByteArray::number(settings.port).constData());
        // The lambda polls take() for up to five seconds, gathering commands until count have
        // come. It returns whatever arrived even on timeout, and the caller's checks then show the
        // shortfall.
        const auto received = [&](int count) {
            QList<OscCommand> all;
            static_cast<void>(QTest::qWaitFor( // the caller looks at what came
                [&] {
                    all += receiver.take();
                    return all.size() >= count;
                },
                5000));
            return all;
        };

        // In order; a flood of one fader gives its latest value only, after the queue.
        lo_send(to, "/quillon/A/play", "");
        // This sends 201 opacity values, from 0/200 to 200/200, so the last one is 1.0.
        for (int i = 0; i <= 200; ++i)
            lo_send(to, "/quillon/B/opacity", "f", float(i) / 200);
        lo_send(to, "/quillon/script", "s", "STOP,B");
        QTRY_COMPARE(receiver.counters().accepted, 203u); // all there before one take
        const QList<OscCommand> first = receiver.take();
        QStringList texts;
        for (const OscCommand& c : first)
            texts.append(describe(c));
        // All 201 opacity messages collapse to the latest value, 1, and it comes after both queued
        // lines, even though it was sent between them.
        QCOMPARE(texts, QStringList({"lines PLAY,A", "lines STOP,B", "level B opacity 1 f"}));
        QVERIFY(first.first().sender.startsWith("127.0.0.1:"));
        QVERIFY(!waiting.isEmpty());

        // Refusals are counted, never queued.
        lo_send(to, "/quillon/A/rewind", "");
        lo_send(to, "/quillon/A/opacity", "s", "half");
        QUdpSocket junk;
        junk.writeDatagram(QByteArray("junk"), QHostAddress::LocalHost, quint16(settings.port));
        const QByteArray far = bundle({{"/quillon/A/stop", "", {}}}, 30);
        junk.writeDatagram(far, QHostAddress::LocalHost, quint16(settings.port));
        // The last datagram sent is counted before the counters are read once and compared.
        QTRY_VERIFY(receiver.counters().tooFarAhead == 1);
        const OscCounters counted = receiver.counters();
        QCOMPARE(counted.unknownAddress, 1u);
        QCOMPARE(counted.wrongType, 1u);
        QCOMPARE(counted.malformed, 1u);
        QCOMPARE(counted.accepted, 203u);
        QVERIFY(receiver.take().isEmpty());

        // A bundle due ahead waits for its time; one sent after it but due at once comes first.
        QElapsedTimer clock;
        clock.start();
        // The pause is due 0.4 s after it is sent, and the play is sent right after it with no
        // delay. The order checked below and the 350 ms bound, which leaves 50 ms of slack, show
        // that the pause waited for its time.
        junk.writeDatagram(bundle({{"/quillon/A/pause", "", {}}}, 0.4), QHostAddress::LocalHost,
                           quint16(settings.port));
        lo_send(to, "/quillon/B/play", "");
        const QList<OscCommand> timed = received(2);
        QCOMPARE(describe(timed.at(0)), QString("lines PLAY,B"));
        QCOMPARE(describe(timed.at(1)), QString("lines PAUSE,A"));
        QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));

        // Stopped: nothing is heard, a bundle waiting is dropped.
        junk.writeDatagram(bundle({{"/quillon/A/pause", "", {}}}, 0.2), QHostAddress::LocalHost,
                           quint16(settings.port));
        // 206 is 203, plus B's play, plus the pause due at 0.4 s, plus this pause. So a bundle is
        // counted as accepted when it arrives, before it is due.
        QTRY_COMPARE(receiver.counters().accepted, 206u);
        receiver.stop();
        lo_send(to, "/quillon/A/play", "");
        QVERIFY(receiver.take().isEmpty());
        // The liblo address is freed last, after the final send that uses it.
        lo_address_free(to);
    }

    void aMessageFromALineOfText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // address, types, arguments; empty: none
        QTest::newRow("no arguments") << "/cue/go"
                                      << "/cue/go ";
        // Leading blanks and runs of blanks between tokens are dropped. 3 becomes i, -0.5 and 1e3
        // become f, and a quoted string keeps its inner spaces.
        QTest::newRow("typed arguments") << "  /mixer/fader   3  -0.5 1e3 \"two  words\" bare "
                                         << "/mixer/fader iffss 3 -0.5 1000 two  words bare";
        // The empty quoted string still adds an 's' argument, which leaves the trailing space
        // after the join.
        QTest::newRow("an empty string") << "/x \"\""
                                         << "/x s ";
        QTest::newRow("no address") << "cue go"
                                    << "";
        QTest::newRow("the root alone") << "/"
                                        << "";
        QTest::newRow("a quote not closed") << "/x \"open"
                                            << "";
        QTest::newRow("nothing") << "  "
                                 << "";
    }
    void aMessageFromALineOfText()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        const auto written = oscMessageFromText(text);
        // A line that cannot be parsed gives no datagram. Its row expects an empty message.
        QCOMPARE(bool(written), !message.isEmpty());
        if (!written)
            return;
        const auto read = readOscDatagram(*written);
        QVERIFY(read && read->size() == 1);
        // The address, the type tags and each argument's QVariant::toString are joined with
        // spaces, so a float of 1000 reads "1000".
        QStringList parts = {read->first().address, read->first().types};
        for (const QVariant& argument : read->first().arguments)
            parts.append(argument.toString());
        QCOMPARE(parts.join(' '), message);
    }

    void theSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(OscSettings::FileName);
        // A file that does not exist yet loads as the defaults: port 8000, any IPv4 address, not
        // active.
        const OscSettings fresh = OscSettings::load(path);
        QCOMPARE(fresh.port, 8000);
        QCOMPARE(fresh.address, QHostAddress(QHostAddress::AnyIPv4));
        QVERIFY(!fresh.active);
        OscSettings changed;
        changed.address = QHostAddress("127.0.0.1");
        changed.port = 9001;
        changed.destinations = {"127.0.0.1:9000", "127.0.0.2:9000"};
        changed.active = true;
        QVERIFY(changed.save(path));
        const OscSettings read = OscSettings::load(path);
        QCOMPARE(read.address, changed.address);
        QCOMPARE(read.port, 9001);
        QCOMPARE(read.destinations, changed.destinations);
        QVERIFY(read.active);
        // Wrong values fall back to the defaults.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 70000 is above the largest UDP port, 65535, and "nowhere" does not parse as an address.
        // Each falls back to its own default.
        file.write("[General]\naddress=nowhere\nport=70000\n");
        file.close();
        const OscSettings wrong = OscSettings::load(path);
        QCOMPARE(wrong.port, 8000);
        QCOMPARE(wrong.address, QHostAddress(QHostAddress::AnyIPv4));
    }

private:
    static int freePort()
    {
        QUdpSocket probe;
        // Binding to port 0 lets the system pick a free port. The probe is closed on return, so
        // the port can be bound again.
        probe.bind(QHostAddress::LocalHost, 0);
        return probe.localPort();
    }
};

// The slots run under a QCoreApplication, whose event loop is what the UDP socket and the QTRY
// waits rely on.
QTEST_GUILESS_MAIN(TestOsc)
#include "test_osc.moc"
