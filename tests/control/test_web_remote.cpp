// The web remote: its settings file, its tokens and its messages.
#include "control/position_anchor.h"
#include "control/web_remote_protocol.h"
#include "control/web_remote_settings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// JSON written with single quotes, for tables that read easily.
QByteArray json(const char* text)
{
    // Each single quote becomes a double quote, so a table's text cannot hold an apostrophe of its
    // own. For example, {'type':'hello'} becomes {"type":"hello"}. For the "cut short" row it
    // leaves both the string and the object open.
    return QByteArray(text).replace('\'', '"');
}
} // namespace

// Checks the web remote's parts on their own, without a running server or console: the settings
// file, token making, reading a client's message, a channel's JSON, the countdown's anchor and the
// difference between two states.
class TestWebRemote : public QObject {
    Q_OBJECT
private slots:
    void theSettingsFile()
    {
        QTemporaryDir dir;
        // Nothing is written here yet, so the first load reads from a file that does not exist and
        // must come back with every default.
        const QString path = dir.filePath(WebRemoteSettings::FileName);
        // A fresh console: off, on 8088, on every address, no token yet.
        const WebRemoteSettings fresh = WebRemoteSettings::load(path);
        QVERIFY(!fresh.active);
        QCOMPARE(fresh.port, 8088);
        QCOMPARE(fresh.address, QString());
        QCOMPARE(fresh.token, QString());
        QCOMPARE(fresh.viewToken, QString());

        WebRemoteSettings changed;
        changed.active = true;
        changed.port = 9090;
        changed.address = "127.0.0.1";
        changed.token = "0123456789abcdef0123456789abcdef";
        changed.viewToken = "fedcba9876543210fedcba9876543210";
        // save reports success, and the load that follows must give back each field exactly as
        // set.
        QVERIFY(changed.save(path));
        const WebRemoteSettings read = WebRemoteSettings::load(path);
        QVERIFY(read.active);
        QCOMPARE(read.port, 9090);
        QCOMPARE(read.address, changed.address);
        QCOMPARE(read.token, changed.token);
        QCOMPARE(read.viewToken, changed.viewToken);

        // Wrong values fall back to the defaults; the tokens are kept as written.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // "nowhere" is not an address and 70000 does not fit a port, so both fall back to their
        // defaults. The token's surrounding spaces are gone on loading: " abc " reads as "abc".
        file.write("[General]\nactive=true\naddress=nowhere\nport=70000\ntoken= abc \n");
        file.close();
        const WebRemoteSettings wrong = WebRemoteSettings::load(path);
        QVERIFY(wrong.active);
        QCOMPARE(wrong.port, 8088);
        QCOMPARE(wrong.address, QString());
        QCOMPARE(wrong.token, QString("abc"));
    }

    // makeTokenWhenMissing returns true only when it wrote a token. A second call finds one,
    // returns false and leaves it unchanged. It never touches viewToken.
    void aTokenIsMadeOnlyWhenMissing()
    {
        WebRemoteSettings settings;
        QVERIFY(settings.makeTokenWhenMissing());
        const QString made = settings.token;
        // 128 bits in hex.
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(made).hasMatch(), qPrintable(made));
        QVERIFY(!settings.makeTokenWhenMissing());
        QCOMPARE(settings.token, made);
        QVERIFY(settings.viewToken.isEmpty()); // view-only clients stay shut out until set
        // Each token is new.
        QVERIFY(WebRemoteSettings::newToken() != WebRemoteSettings::newToken());
    }

    // Each row pairs the raw bytes a client might send with one line. For a request, that line is
    // the summary clientMessages builds from it. For a refusal, it is the reason text.
    void clientMessages_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read"); // what was asked, or why it was refused
        // The lambda keeps each row on one line and turns the expected C string into the QString
        // column.
        const auto row = [](const char* name, const QByteArray& text, const char* read) {
            QTest::newRow(name) << text << QString(read);
        };
        row("hello", json("{'type':'hello'}"), "hello");
        row("script", json("{'type':'script','text':'PLAY.A|CUT.B'}"), "script PLAY.A|CUT.B");
        row("action", json("{'type':'action','name':'Intro'}"), "action Intro");
        // Channel 'B' reads as 2, so 'A' is 1. The "what" field travels in request.text.
        row("fader", json("{'type':'fader','channel':'B','what':'opacity','value':0.5}"),
            "fader 2 opacity 0.5");
        // The whole-number value 1 is accepted as a fader value. It prints as "1" because
        // QString::arg(double) drops a trailing ".0".
        row("fader of a whole number",
            json("{'type':'fader','channel':'A','what':'volume','value':1}"), "fader 1 volume 1");
        // "[1,2]" is valid JSON but not an object, so it gets the same refusal as text that is not
        // JSON at all.
        row("not JSON", "PLAY.A", "the message is not a JSON object");
        row("an array", "[1,2]", "the message is not a JSON object");
        row("cut short", json("{'type':'script','text':'PLAY"), "the message is not a JSON object");
        // A missing type and an unknown type share one reason.
        row("no type", json("{'text':'PLAY.A'}"),
            "the message's type is not one the console knows");
        row("unknown type", json("{'type':'reboot'}"),
            "the message's type is not one the console knows");
        // A script's text must be a string that is not blank. Missing text, spaces only and a
        // number are all refused as a missing field.
        row("script without text", json("{'type':'script'}"),
            "the message lacks a field its type needs");
        row("blank script", json("{'type':'script','text':'  '}"),
            "the message lacks a field its type needs");
        row("script text a number", json("{'type':'script','text':5}"),
            "the message lacks a field its type needs");
        // Only channels A and B are accepted. A fader's value must be a JSON number: the string
        // '1' is refused.
        row("fader of channel C", json("{'type':'fader','channel':'C','what':'opacity','value':1}"),
            "the message lacks a field its type needs");
        row("fader value a string",
            json("{'type':'fader','channel':'A','what':'opacity','value':'1'}"),
            "the message lacks a field its type needs");
        // The payload alone is MaximumMessageBytes long, so the JSON around it pushes the whole
        // message past the limit.
        const QByteArray longScript =
            json("{'type':'script','text':'") + QByteArray(MaximumMessageBytes, 'x') + json("'}");
        row("over 64 KB", longScript, "the message is longer than 64 KB");
    }

    // readWebRemoteMessage returns either a refusal or a request. Both are folded into one string,
    // so a single compare covers every row.
    void clientMessages()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        const auto message = readWebRemoteMessage(text);
        QString got;
        if (const auto* refusal = std::get_if<WebRemoteRefusal>(&message)) {
            got = webRemoteRefusalReason(*refusal);
        } else {
            const WebRemoteRequest& request = std::get<WebRemoteRequest>(message);
            // There is no default branch. A kind not handled here leaves got empty, and the
            // compare fails.
            switch (request.kind) {
            case WebRemoteRequest::Kind::Hello:
                got = "hello";
                break;
            case WebRemoteRequest::Kind::Script:
                got = "script " + request.text;
                break;
            case WebRemoteRequest::Kind::Action:
                got = "action " + request.text;
                break;
            case WebRemoteRequest::Kind::Fader:
                got = QStringLiteral("fader %1 %2 %3")
                          .arg(request.channel)
                          .arg(request.text)
                          .arg(request.value);
                break;
            }
        }
        QCOMPARE(got, read);
    }

    // channelJson turns channel n of the snapshot (channels[n - 1]) into the page's object.
    // Position and length go from microseconds to seconds: 90'000'000 becomes 90.0, and
    // 7'200'000'000 becomes 7200.0.
    void aChannelAsThePageShowsIt()
    {
        ShowSnapshot show;
        show.stage = "Main";
        ChannelSnapshot& a = show.channels[0];
        a.clip = 7;
        a.title = "Opening";
        a.endStatus = EndStatus::Loop;
        a.play = ChannelPlay::Playing;
        a.position = 90'000'000;    // 90 s into a two-hour film: the countdown must hold
        a.length = 7'200'000'000LL; // on long clips
        a.speed = 100;
        // The page gives opacity as a fraction of 255: 51 / 255 = 0.2.
        a.layerOpacity = 51;
        QJsonObject channel = channelJson(show, 1);
        QCOMPARE(channel.value("title").toString(), QString("Opening"));
        QCOMPARE(channel.value("state").toString(), QString("PLAYING"));
        QCOMPARE(channel.value("endStatus").toString(), QString("LOOP"));
        QCOMPARE(channel.value("position").toDouble(), 90.0);
        QCOMPARE(channel.value("length").toDouble(), 7200.0);
        QCOMPARE(channel.value("rate").toDouble(), 16.0);
        QCOMPARE(channel.value("opacity").toDouble(), 0.2);
        QVERIFY(channel.value("onair").toBool());
        // Paused, the position stands; cut off, the layer is off air.
        a.play = ChannelPlay::Paused;
        a.layerOpacity = 0;
        // The object is built again from the changed snapshot. An object already built does not
        // follow the snapshot.
        channel = channelJson(show, 1);
        QCOMPARE(channel.value("rate").toDouble(), 0.0);
        QVERIFY(!channel.value("onair").toBool());
        // An empty channel: no title, no end status, never on air.
        const QJsonObject empty = channelJson(show, 2);
        QCOMPARE(empty.value("title").toString(), QString());
        QCOMPARE(empty.value("state").toString(), QString("STOPPED"));
        QCOMPARE(empty.value("endStatus").toString(), QString());
        QVERIFY(!empty.value("onair").toBool());
    }

    // The anchor tells clients a position, a moment and a rate to count from. reported() handles
    // the player's regular reports and follow() handles any other change. Each returns whether
    // clients must be told. Tracing from 2000 ms at 3000 ms: the report 2120 at 3155 is 35 ms off
    // the 2155 expected, yet nothing is sent. The report 2200 at 3230 is 30 ms off and also sent
    // nothing. When 2240 at 3270 is again 30 ms off, the anchor moves. The loop's jump to 0, where
    // 2320 was expected, is told at once.
    void theCountdownsAnchorMovesOnlyWhenItMust()
    {
        // What happens to the channel, in order: playing or not, the position (ms) and the
        // time (ms) of a report (or of another change), and whether the clients hear of it.
        const struct {
            const char* what;
            bool report;
            bool playing;
            qint64 positionMs;
            qint64 atMs;
            bool told;
        } steps[] = {
            {"loaded, paused at the start", false, false, 0, 1000, false},
            {"sought while paused", false, false, 2000, 1500, true},
            {"starts playing", false, true, 2000, 3000, true},
            {"reports on time", true, true, 2040, 3040, false},
            {"reports on time again", true, true, 2080, 3080, false},
            {"a report handled 35 ms late", true, true, 2120, 3155, false},
            {"on time after it", true, true, 2160, 3160, false},
            {"the clock drifts 30 ms", true, true, 2200, 3230, false},
            {"and stays off", true, true, 2240, 3270, true},
            {"on time from the new anchor", true, true, 2280, 3310, false},
            {"jumps to the loop's start", true, true, 0, 3350, true},
            {"paused", false, false, 40, 3390, true},
        };
        // The first step, paused at 0, tells nothing, so a fresh anchor already counts as matching
        // a channel paused at the start.
        PositionAnchor anchor;
        ChannelSnapshot channel;
        for (const auto& step : steps) {
            channel.play = step.playing ? ChannelPlay::Playing : ChannelPlay::Paused;
            // Steps are in milliseconds; the snapshot's position is in microseconds.
            channel.position = step.positionMs * 1000;
            const bool told = step.report ? anchor.reported(channel, step.atMs)
                                          : anchor.follow(channel, step.atMs);
            QVERIFY2(told == step.told, step.what);
            if (told) { // the anchor is where the channel is, and moves as it does
                // The anchor's position is in seconds. qRound64 absorbs the floating-point error
                // of converting back.
                QCOMPARE(qRound64(anchor.position * 1000), step.positionMs);
                QCOMPARE(anchor.atMs, step.atMs);
                QCOMPARE(anchor.rate, step.playing ? 1.0 : 0.0);
            }
        }
    }

    // changedFields walks nested objects and keeps only the fields whose value differs, with their
    // new value. Channel B and A's unchanged title are left out, and two equal objects give an
    // empty one. A value changed to "" still appears, so clearing a field is sent.
    void onlyWhatChangedIsSent()
    {
        const QJsonObject before{
            {"stage", "Main"},
            {"channels", QJsonObject{{"A", QJsonObject{{"state", "PAUSED"}, {"title", "Intro"}}},
                                     {"B", QJsonObject{{"state", "PLAYING"}}}}}};
        QJsonObject now = before;
        QCOMPARE(changedFields(before, now), QJsonObject());
        // QJsonObject holds nested objects by value. To edit A, the test copies it out, changes it
        // and writes each level back in.
        QJsonObject channels = now.value("channels").toObject();
        QJsonObject a = channels.value("A").toObject();
        a.insert("state", "PLAYING");
        channels.insert("A", a);
        now.insert("channels", channels);
        now.insert("stage", "");
        const QJsonObject expected{
            {"stage", ""}, {"channels", QJsonObject{{"A", QJsonObject{{"state", "PLAYING"}}}}}};
        QCOMPARE(changedFields(before, now), expected);
    }
};

// The test needs no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestWebRemote)
#include "test_web_remote.moc"
