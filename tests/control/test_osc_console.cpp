// OSC on the console: messages sent by liblo's client to 127.0.0.1 reach what the stage shows,
// through the console's own reception, switched on at start-up from its settings file.
#include "control/osc_packet.h"
#include "core/main_menu.h"
#include "core/osc_control.h"
#include "media/test_media.h"
#include "support/log_capture.h"
#include "support/show_console.h"

#include <QAction>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QSlider>
#include <QUdpSocket>
#include <lo/lo.h>

namespace {
int freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

// A show whose OSC reception was on at the last close, listening on 127.0.0.1 and sending its
// feedback to `destinations`, with the action "Half" and a clip loaded paused in Player A on
// the active stage.
struct OscShow : Show {
    static inline int port = 0;
    int clip = 0;
    lo_address to = nullptr;

    explicit OscShow(const QStringList& destinations = {})
        : Show([&destinations](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'Half', 'SETOPACITY,A,100'))");
            OscSettings settings;
            settings.address = QHostAddress::LocalHost;
            settings.port = port = freePort();
            settings.active = true;
            settings.destinations = destinations;
            settings.save(fixture.cacheDir() + OscSettings::FileName);
        })
        , to(lo_address_new("127.0.0.1", QByteArray::number(port).constData()))
    {
        stageActive();
        clip = add(media("clip_6s.mp4"));
        load(1, clip);
        QTRY_COMPARE(label("pausedA"), QString("PAUSED"));
    }
    ~OscShow() { lo_address_free(to); }

    // What the row looks at, as text.
    QString observe(const QString& what) const
    {
        if (what == "opacity A") // the layer on the stage
            return QString::number(std::lround(layer(1)->windowOpacity() * 255));
        if (what == "state A")
            return label("pausedA");
        if (what == "stage")
            return label("stageOnAir");
        if (what == "clip B")
            return QString::number(main->state().codiceB);
        return QString::number(child<QSlider>(what)->value()); // a bar
    }
};
// A tablet listening to the feedback on 127.0.0.1: every message it heard, in order.
struct Tablet {
    struct Heard {
        QString address;
        QVariant value;
        qint64 atMs;
    };
    QUdpSocket socket;
    QList<Heard> heard;
    QElapsedTimer clock;

    explicit Tablet(quint16 port = 0)
    {
        QVERIFY(socket.bind(QHostAddress::LocalHost, port));
        clock.start();
        QObject::connect(&socket, &QUdpSocket::readyRead, &socket, [this] {
            while (socket.hasPendingDatagrams()) {
                const auto messages = readOscDatagram(socket.receiveDatagram().data());
                QVERIFY(messages && messages->size() == 1);
                heard.append({messages->first().address, messages->first().arguments.value(0),
                              clock.elapsed()});
            }
        });
    }
    QString destination() const { return QStringLiteral("127.0.0.1:%1").arg(socket.localPort()); }
    QVariant last(const QString& address) const
    {
        for (auto it = heard.crbegin(); it != heard.crend(); ++it)
            if (it->address == address)
                return it->value;
        return {};
    }
    qsizetype count(const QString& address) const
    {
        return std::count_if(heard.cbegin(), heard.cend(),
                             [&](const Heard& h) { return h.address == address; });
    }
    // The values heard at the address from message `from` on.
    QStringList values(const QString& address, qsizetype from = 0) const
    {
        QStringList values;
        for (const Heard& h : heard.mid(from))
            if (h.address == address)
                values.append(h.value.toString());
        return values;
    }
};
} // namespace

class TestOscConsole : public QObject {
    Q_OBJECT

private slots:
    void eachAddressReachesTheStage_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        const auto row = [](const char* address, const char* types, const QVariant& value,
                            const char* what, const char* expected) {
            QTest::newRow(address + QByteArray(" ") + types + " " + value.toString().toUtf8())
                << QString(address) << QString(types) << value << QString(what)
                << QString(expected);
        };
        row("/quillon/A/play", "", {}, "state A", "PLAYING");
        row("/quillon/A/stop", "", {}, "state A", "STOPPED");
        row("/quillon/A/opacity", "f", 0.5, "opacity A", "128");
        row("/quillon/A/opacity", "i", 64, "opacity A", "64");
        row("/quillon/A/opacity", "f", 7.0, "opacity A", "255"); // beyond the range: the end
        row("/quillon/A/brightness", "i", -40, "b", "40");
        row("/quillon/A/saturation", "f", 0.25, "s", "75");
        row("/quillon/A/hue", "f", -0.5, "h", "50");
        row("/quillon/B/volume", "f", 0.7, "volB", "30");
        row("/quillon/script", "s", "SETOPACITY,A,200|PLAY,A", "opacity A", "200");
        row("/quillon/action", "s", "Half", "opacity A", "100");
        row("/quillon/stage", "s", "Main", "stage", "Main");
        row("/quillon/B/load", "i", "clip", "clip B", "clip");
    }
    void eachAddressReachesTheStage()
    {
        QFETCH(QString, address);
        QFETCH(QString, types);
        QFETCH(QVariant, value);
        QFETCH(QString, what);
        QFETCH(QString, expected);
        OscShow show;
        QVERIFY(show.main->mainMenu()->oscActive()->isChecked());
        if (value == "clip")
            value = show.clip;
        if (expected == "clip")
            expected = QString::number(show.clip);
        const QByteArray path = address.toUtf8();
        if (types == "f")
            lo_send(show.to, path, "f", value.toFloat());
        else if (types == "i")
            lo_send(show.to, path, "i", value.toInt());
        else if (types == "s")
            lo_send(show.to, path, "s", value.toString().toUtf8().constData());
        else
            lo_send(show.to, path, "");
        QTRY_COMPARE_WITH_TIMEOUT(show.observe(what), expected, 5000);
    }

    // Off: nothing is heard, and the next start leaves it off.
    void switchedOffItStaysOff()
    {
        OscShow show;
        QAction* active = show.main->mainMenu()->oscActive();
        active->trigger();
        QVERIFY(!active->isChecked());
        QVERIFY(!show.main->mainMenu()->oscConfiguration()->isEnabled());
        lo_send(show.to, "/quillon/A/play", "");
        // On again: a value sent now comes, and what was sent while off never does.
        active->trigger();
        QVERIFY(active->isChecked());
        lo_send(show.to, "/quillon/A/opacity", "i", 77);
        QTRY_COMPARE(show.observe("opacity A"), QString("77"));
        QCOMPARE(show.observe("state A"), QString("PAUSED"));
        active->trigger();
        show.restart();
        QVERIFY(!show.main->mainMenu()->oscActive()->isChecked());
    }

    // The feedback a tablet shows, while a clip plays and after its NEXT CLIP; a destination
    // that is down, listed first, keeps nothing from the other.
    void feedbackFollowsThePlay()
    {
        Tablet tablet;
        QUdpSocket down;
        QVERIFY(down.bind(QHostAddress::LocalHost));
        const QString closed = QStringLiteral("127.0.0.1:%1").arg(down.localPort());
        down.close(); // nothing listens there any more
        OscShow show({closed, tablet.destination()});
        const auto last = [&tablet](const QString& address) { return tablet.last(address); };
        const auto count = [&tablet](const QString& address) { return tablet.count(address); };
        QTRY_COMPARE(last("/quillon/A/state").toString(), QString("PAUSED"));
        QCOMPARE(last("/quillon/A/title").toString(), show.label("titolo"));
        QCOMPARE(last("/quillon/B/state").toString(), QString("STOPPED"));
        QCOMPARE(last("/quillon/stage").toString(), show.label("stageOnAir"));
        QCOMPARE(last("/quillon/A/opacity").toDouble(), 1.0);
        const qsizetype pausedPositions = count("/quillon/A/position");

        // The next clip follows: its title comes once it plays.
        const int next = show.add(media("clip_vp9.webm"));
        show.set(show.clip, R"("status" = 'NEXT CLIP')");
        show.load(1, show.clip, true);
        QTRY_COMPARE(last("/quillon/A/state").toString(), QString("PLAYING"));
        lo_send(show.to, "/quillon/A/opacity", "f", 0.5f);
        QTRY_VERIFY(std::abs(last("/quillon/A/opacity").toDouble() - 128 / 255.0) < 1e-6);
        const qsizetype seam = tablet.heard.size();
        show.player(1)->Seek(show.main->state().clipSettings[1].FDuration - 1500000);
        QTRY_VERIFY_WITH_TIMEOUT(show.main->state().codiceA == next, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(last("/quillon/A/title").toString(), show.label("titolo"), 5000);
        QTRY_COMPARE(last("/quillon/A/state").toString(), QString("PLAYING"));
        // From the one clip straight to the next: no empty channel between them.
        QStringList titles = tablet.values("/quillon/A/title", seam);
        titles.removeDuplicates();
        QCOMPARE(titles, QStringList{show.label("titolo")});
        QVERIFY(!tablet.values("/quillon/A/state", seam).contains("STOPPED"));
        QTRY_VERIFY(last("/quillon/A/position").toDouble() > 0.3);
        // The sound meter: the clip's tone at 1/8 of full scale made stereo (-21.1 dBFS), at
        // the player's volume for the bar's 100 (100/128: -2.1 dB).
        QTRY_VERIFY2(std::abs(last("/quillon/A/level").toDouble() + 23.2) <= 1,
                     qPrintable(last("/quillon/A/level").toString()));
        const double loudness = last("/quillon/A/loudness").toDouble();
        QVERIFY2(loudness > -70 && loudness < -15, qPrintable(QString::number(loudness)));
        const double remaining = last("/quillon/A/remaining").toDouble();
        QVERIFY2(remaining > 0 && remaining < 1.0, qPrintable(QString::number(remaining)));

        // Positions while playing: rising, and at most 10 a second.
        QList<Tablet::Heard> positions;
        for (const Tablet::Heard& h : tablet.heard)
            if (h.address == "/quillon/A/position")
                positions.append(h);
        positions = positions.mid(pausedPositions);
        QVERIFY(positions.size() > 5);
        const qint64 spanMs = positions.last().atMs - positions.first().atMs;
        QVERIFY2(positions.size() <= spanMs / OscFeedback::IntervalMs + 2,
                 qPrintable(QStringLiteral("%1 in %2 ms").arg(positions.size()).arg(spanMs)));
    }

    // The feedback says what the audience sees and nothing else: a LOAD over a clip goes from
    // its title to the next one's, a CUT takes the layer off air, and a receiver that asks, or
    // starts late, hears the whole state.
    void feedbackTellsWhatTheShowHas()
    {
        const quint16 latePort = quint16(freePort());
        Tablet tablet;
        OscShow show({tablet.destination(), QStringLiteral("127.0.0.1:%1").arg(latePort)});
        QTRY_COMPARE(tablet.last("/quillon/A/state").toString(), QString("PAUSED"));
        const QString stage = show.label("stageOnAir");
        QVERIFY(!tablet.values("/quillon/stage").contains("NO ACTIVE")); // none is "": no name
        QCOMPARE(tablet.last("/quillon/stage").toString(), stage);
        QCOMPARE(tablet.last("/quillon/A/onair").toInt(), 1);
        QCOMPARE(tablet.last("/quillon/B/onair").toInt(), 0);
        QCOMPARE(tablet.last("/quillon/B/title").toString(), QString()); // no clip
        const qsizetype quietB = tablet.count("/quillon/B/title");

        // LOAD over the clip, then a hello: what it answers comes after all of the load.
        const qsizetype before = tablet.heard.size();
        show.load(1, show.add(media("clip_vp9.webm")));
        lo_send(show.to, "/quillon/hello", "");
        QTRY_COMPARE(tablet.count("/quillon/B/title"), quietB + 1);
        QCOMPARE(tablet.values("/quillon/A/title", before), QStringList({"clip_vp9", "clip_vp9"}));
        QCOMPARE(tablet.values("/quillon/A/state", before), QStringList{"PAUSED"});
        QVERIFY(!tablet.values("/quillon/A/remaining", before).contains("0"));
        QCOMPARE(tablet.last("/quillon/stage").toString(), stage);

        // CUT: off air, and on again at the ALPHA bar's opacity.
        show.child<QSlider>("AlphaTrack1")->setValue(255 - 51);
        QTRY_COMPARE(std::lround(tablet.last("/quillon/A/opacity").toDouble() * 255), 51L);
        show.click("btnCutA");
        QTRY_COMPARE(std::lround(tablet.last("/quillon/A/opacity").toDouble() * 255), 0L);
        QTRY_COMPARE(tablet.last("/quillon/A/onair").toInt(), 0);
        show.click("btnCutA");
        QTRY_COMPARE(tablet.last("/quillon/A/onair").toInt(), 1);
        QTRY_COMPARE(std::lround(tablet.last("/quillon/A/opacity").toDouble() * 255), 51L);

        // A receiver started late hears it all within the refresh.
        Tablet late(latePort);
        QTRY_VERIFY_WITH_TIMEOUT(late.count("/quillon/stage") > 0, OscFeedback::RefreshMs + 2000);
        QTRY_COMPARE(late.last("/quillon/A/title").toString(), QString("clip_vp9"));
        QCOMPARE(late.last("/quillon/stage").toString(), stage);
        QCOMPARE(late.last("/quillon/A/onair").toInt(), 1);
    }

    // Refused messages are logged, at most once a second for each kind, and the console
    // goes on with the valid ones.
    void refusalsAreLoggedNotShown()
    {
        LogCapture log;
        OscShow show;
        for (int i = 0; i < 50; ++i) {
            lo_send(show.to, "/quillon/A/rewind", "");
            lo_send(show.to, "/quillon/A/opacity", "s", "half");
        }
        lo_send(show.to, "/quillon/A/opacity", "i", 30);
        QTRY_COMPARE(show.observe("opacity A"), QString("30"));
        QTRY_VERIFY_WITH_TIMEOUT(
            !log.containing("OSC: 50 messages with wrong argument types refused").isEmpty(), 3000);
        QCOMPARE(log.containing("OSC: 50 messages to unknown addresses refused").size(), 1);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

QTEST_MAIN(TestOscConsole)
#include "test_osc_console.moc"
