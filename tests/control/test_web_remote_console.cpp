// The web remote on a started console: its page and its socket at 127.0.0.1, switched on at
// start-up from its settings file, with real clients.
#include "control/web_remote_server.h"
#include "core/console_automation.h"
#include "core/main_menu.h"
#include "core/web_remote_control.h"
#include "media/test_media.h"
#include "support/show_console.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

namespace {
// Set by each WebShow when it builds its settings, then read by upgradeRequest and upgradeStatus.
// It stays 0 until a WebShow exists, and every caller here runs after one.
quint16 WebShowPort = 0;
// ViewToken is 32 characters but not all hex. The console still takes it, since it only compares
// against what the settings file holds.
const QString Token = "0123456789abcdef0123456789abcdef";
const QString ViewToken = "view456789abcdef0123456789abcdef";

// Listening on port 0 lets the system choose a free port. The probe closes when it goes out of
// scope, which frees the port for the console to bind.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A client of the remote: every message it was sent.
struct Client {
    QWebSocket socket;
    QList<QJsonObject> messages;

    Client(quint16 port, const QString& token, const QString& origin = {})
        : socket(origin)
    {
        // The socket is the connection's context, so the handler goes away with it. Text that is
        // not a JSON object is stored as an empty object.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) {
                             messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
                         });
        // Opening is asynchronous. Callers wait for the first "state" message before relying on
        // the connection.
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=%2").arg(port).arg(token)));
    }
    void send(const QByteArray& json) { socket.sendTextMessage(QString::fromUtf8(json)); }
    // The last message of this type; an empty object when none came.
    QJsonObject last(const QString& type) const
    {
        // Scans from the newest message back, so the latest of that type wins.
        for (auto it = messages.crbegin(); it != messages.crend(); ++it)
            if (it->value("type").toString() == type)
                return *it;
        return {};
    }
    // Channel A as the client knows it: the state and every change after it, in order.
    QJsonObject channelA() const
    {
        // Merges A's fields from the full state and each later change, in order of arrival, with
        // later values overwriting earlier ones. Messages without channels.A add nothing.
        QJsonObject a;
        for (const QJsonObject& message : messages) {
            const QJsonObject changed = message.value("channels").toObject().value("A").toObject();
            for (auto field = changed.begin(); field != changed.end(); ++field)
                a.insert(field.key(), field.value());
        }
        return a;
    }
};

// The opening request of a socket, written by hand.
QByteArray upgradeRequest(const QString& token, const QString& origin = {})
{
    // Written by hand so the test can read the console's HTTP status line itself, whether or not
    // the socket opens.
    QByteArray request = QStringLiteral("GET /ws?token=%1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\n")
                             .arg(token)
                             .arg(WebShowPort)
                             .toLatin1();
    if (!origin.isEmpty())
        request += "Origin: " + origin.toLatin1() + "\r\n";
    // The key is fixed; no test checks the accept header that the console computes from it.
    return request + "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                     "Sec-WebSocket-Version: 13\r\n\r\n";
}

// The HTTP status the console answers a socket's opening with (101: it opens).
int upgradeStatus(const QString& token, const QString& origin = {})
{
    // Returns -1 if the connection or the first line of the answer does not come within qWaitFor's
    // default wait.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, WebShowPort);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
        return -1;
    socket.write(upgradeRequest(token, origin));
    if (!QTest::qWaitFor([&] { return socket.canReadLine(); }))
        return -1;
    // The status line looks like "HTTP/1.1 101 Switching Protocols", so field 1 holds the code.
    // The socket closes on return, so any socket that was let in goes away again.
    return socket.readLine().split(' ').value(1).toInt(); // HTTP/1.1 401 Unauthorized
}

// JSON written with single quotes.
QByteArray json(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}

// One text frame from a client, masked as the protocol wants.
QByteArray clientFrame(const QByteArray& text)
{
    // Below 126 bytes the length fits in the frame's 7-bit length field; longer payloads would
    // need the extended length bytes.
    Q_ASSERT(text.size() < 126);
    QByteArray frame;
    // 0x81 is the final-frame bit plus the text opcode. 0x80 marks the payload as masked, ORed
    // with its length: {"type":"hello"} is 16 bytes, giving 0x90.
    frame.append(char(0x81)).append(char(0x80 | text.size()));
    // Frames from a client must be masked. Each payload byte is XORed with mask[i % 4], and the
    // four mask bytes go before it.
    const char mask[4] = {0x11, 0x22, 0x33, 0x44};
    frame.append(mask, 4);
    for (qsizetype i = 0; i < text.size(); ++i)
        frame.append(char(text[i] ^ mask[i % 4]));
    return frame;
}

// A show whose web remote was on at the last close, on 127.0.0.1, with a stage on air, the
// action "Half" on the pad and a clip loaded paused in Player A.
struct WebShow : Show {
    // A copy of the chosen port for tests that address the show through the class; clip holds the
    // id that add returned.
    static inline quint16 port = 0;
    int clip = 0;

    // The lambda prepares the fixture before the console starts: it stores the "Half" action and a
    // settings file with the remote on. The console therefore starts its server from that file.
    WebShow()
        : Show([](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'Half', 'SETOPACITY,A,100'))");
            WebRemoteSettings settings;
            settings.active = true;
            settings.address = "127.0.0.1";
            // One free port goes to the settings, the class's static and the file-wide WebShowPort
            // alike.
            settings.port = port = WebShowPort = freePort();
            settings.token = Token;
            settings.viewToken = ViewToken;
            settings.save(fixture.cacheDir() + WebRemoteSettings::FileName);
        })
    {
        stageActive();
        clip = add(media("clip_6s.mp4"));
        load(1, clip);
        QTRY_COMPARE(label("pausedA"), QString("PAUSED"));
    }
    const WebRemoteServer& server() const { return main->automation().webRemote().server(); }
    QStringList logged(const QString& part) const
    {
        // Logs go into one file a day under the cache directory's log folder. Each line containing
        // the given text is returned, or nothing if the file is missing.
        QFile file(fixture.cacheDir() + "log/show-" + QDate::currentDate().toString(Qt::ISODate) +
                   ".log");
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n').filter(part);
    }
};
} // namespace

// Each slot builds its own console and clients, so no state carries from one slot to the next.
class TestWebRemoteConsole : public QObject {
    Q_OBJECT

private slots:
    // The pages: no token or an empty one gives 401, a wrong token 403, and either good token 200.
    // An unknown path gives 404 even with a good token. A served page reads DISCONNECTED before
    // its own socket connects.
    void thePageAndTheSocketNeedTheToken()
    {
        WebShow show;
        QVERIFY(show.main->mainMenu()->webRemoteActive()->isChecked()); // on again at start
        QNetworkAccessManager network;
        const struct {
            const char* query;
            int status;
        } pages[] = {{"/", 401},
                     {"/?token=", 401},
                     {"/?token=0123456789abcdef0123456789abcdee", 403},
                     {"/?token=0123456789abcdef0123456789abcdef", 200},
                     {"/?token=view456789abcdef0123456789abcdef", 200},
                     {"/elsewhere?token=0123456789abcdef0123456789abcdef", 404}};
        for (const auto& page : pages) {
            QNetworkReply* reply = network.get(QNetworkRequest(
                QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(WebShow::port).arg(page.query))));
            QTRY_VERIFY(reply->isFinished());
            QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                     page.status);
            if (page.status == 200)
                QVERIFY(reply->readAll().contains("DISCONNECTED"));
            reply->deleteLater();
        }
        QCOMPARE(show.server().counters().missingToken, 2u);
        QCOMPARE(show.server().counters().wrongToken, 1u);

        // Sockets: refused before anything of the show is sent.
        const QString own = QStringLiteral("http://127.0.0.1:%1").arg(WebShow::port);
        // An Origin from another host, or from this host on another port, is refused even with the
        // right token. No Origin at all passes. After the sockets, missingToken is 3 (two pages
        // plus one socket), wrongToken is 2 and wrongOrigin is 2.
        const struct {
            QString token;
            QString origin;
            int status;
        } sockets[] = {{"", "", 401},
                       {"ffff", "", 403},
                       {Token, "http://evil.example", 403},
                       {Token, QStringLiteral("http://127.0.0.1:%1").arg(WebShow::port + 1), 403},
                       {Token, own, 101},
                       {Token, "", 101}, // not a browser
                       {ViewToken, own, 101}};
        for (const auto& socket : sockets)
            QCOMPARE(upgradeStatus(socket.token, socket.origin), socket.status);
        // upgradeStatus closed every socket it opened. Waiting for no clients keeps those closings
        // from mixing with the real client that follows.
        QTRY_COMPARE(show.server().clientCount(), 0);
        Client client(WebShow::port, Token, own);
        QTRY_VERIFY(!client.last("state").isEmpty());
        QCOMPARE(show.server().counters().missingToken, 3u);
        QCOMPARE(show.server().counters().wrongToken, 2u);
        QCOMPARE(show.server().counters().wrongOrigin, 2u);
    }

    // The settings file starts with the remote off and no token. Each trigger of the checkable
    // menu action switches the server and rewrites the file.
    void switchedOnAndOffFromTheMenu()
    {
        const quint16 port = freePort();
        Show show([port](const ShowFixture& fixture) {
            WebRemoteSettings settings; // off, and no token yet
            settings.address = "127.0.0.1";
            settings.port = port;
            settings.save(fixture.cacheDir() + WebRemoteSettings::FileName);
        });
        const QString path = show.fixture.cacheDir() + WebRemoteSettings::FileName;
        const WebRemoteServer& server = show.main->automation().webRemote().server();
        QAction* active = show.main->mainMenu()->webRemoteActive();
        QVERIFY(!active->isChecked());
        QVERIFY(!server.isRunning());

        // Switching on writes active=true and a new 32-hex token, and starts listening on the
        // saved port.
        active->trigger(); // the first activation makes the token
        QVERIFY(active->isChecked());
        QVERIFY(show.main->mainMenu()->webRemoteConfiguration()->isEnabled());
        QCOMPARE(server.port(), port);
        const WebRemoteSettings on = WebRemoteSettings::load(path);
        QVERIFY(on.active);
        QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(on.token).hasMatch(),
                 qPrintable(on.token));
        Client client(port, on.token);
        QTRY_VERIFY(!client.last("state").isEmpty());

        // Switching off stops the server and saves active=false, but keeps the token so clients
        // can reconnect with the same one.
        active->trigger();
        QVERIFY(!server.isRunning());
        const WebRemoteSettings off = WebRemoteSettings::load(path);
        QVERIFY(!off.active);
        QCOMPARE(off.token, on.token); // the tablets keep their address
    }

    // The first "state" message carries the whole show. operator is true for the full token,
    // length is in seconds, and rate is 0 while paused. The first playlist clip's thumbnail comes
    // as a JPEG data URL.
    void aClientSeesTheShowAndDrivesIt()
    {
        WebShow show;
        Client client(WebShow::port, Token);
        QTRY_VERIFY(!client.last("state").isEmpty());
        const QJsonObject state = client.last("state");
        QVERIFY(state.value("operator").toBool());
        const QJsonObject a = state.value("channels").toObject().value("A").toObject();
        QCOMPARE(a.value("title").toString(), QString("clip_6s"));
        QCOMPARE(a.value("clip").toInt(), show.clip);
        QCOMPARE(a.value("state").toString(), QString("PAUSED"));
        QCOMPARE(a.value("length").toDouble(), 6.0);
        QCOMPARE(a.value("rate").toDouble(), 0.0);
        QCOMPARE(state.value("channels").toObject().value("B").toObject().value("state"),
                 QJsonValue("STOPPED"));
        QCOMPARE(state.value("stage").toString(), show.label("stageOnAir"));
        QVERIFY(state.value("stages").toArray().contains(show.label("stageOnAir")));
        QCOMPARE(state.value("pad").toArray().first().toObject().value("name"), QJsonValue("Half"));
        const QJsonObject playlist = state.value("playlist").toObject();
        QCOMPARE(playlist.value("name").toString(), QString("Show"));
        const QJsonObject first = playlist.value("clips").toArray().first().toObject();
        QCOMPARE(first.value("clip").toInt(), show.clip);
        QCOMPARE(first.value("length").toDouble(), 6.0);
        QVERIFY(first.value("thumbnail").toString().startsWith("data:image/jpeg;base64,"));

        // Script lines, through the runner, logged with the client's address.
        client.send(json("{'type':'script','text':'PLAY,A'}"));
        // PLAYING comes in a later change message; channelA merges it over the state.
        QTRY_COMPARE(client.channelA().value("state").toString(), QString("PLAYING"));
        QCOMPARE(show.label("pausedA"), QString("PLAYING"));
        // Log lines are tab-separated. The first filter finds the remote's messages from this
        // address; the second finds the script and its result. Exactly one line must match.
        QTRY_COMPARE(show.logged("\tWeb\tmessage from 127.0.0.1:").filter("\tPLAY,A\tran").size(),
                     1);
        QVERIFY(client.channelA().value("rate").toDouble() > 0);

        // A stored action by its name, and a fader.
        client.send(json("{'type':'action','name':'Half'}"));
        // "Half" runs SETOPACITY,A,100. The client sees 100 / 255, as the page gives opacity as a
        // fraction of 255.
        QTRY_COMPARE(show.layerOpacity(1), 100);
        QTRY_COMPARE(client.channelA().value("opacity").toDouble(), 100 / 255.0);
        client.send(json("{'type':'fader','channel':'A','what':'opacity','value':0.5}"));
        // A fader value of 0.5 becomes 0.5 × 255 = 127.5, which arrives as 128.
        QTRY_COMPARE(show.layerOpacity(1), 128);

        // The status line's messages.
        show.main->statusBar()->showMessage("Ready for act two");
        QTRY_COMPARE(client.last("change").value("status").toString(),
                     QString("Ready for act two"));

        // What the console cannot read is refused with the reason, and counted.
        const struct {
            QByteArray text;
            const char* reason;
        } wrong[] = {{"PLAY,A", "the message is not a JSON object"},
                     {json("{'type':'reboot'}"), "the message's type is not one the console knows"},
                     {json("{'type':'fader','channel':'C','what':'opacity','value':1}"),
                      "the message lacks a field its type needs"},
                     {json("{'type':'script','text':'") + QByteArray(70000, 'x') + json("'}"),
                      "the message is longer than 64 KB"}};
        // Each wrong message must bring some new message before the check, and the latest
        // "refused" must carry its reason. 70000 characters are past the limit.
        for (const auto& message : wrong) {
            const qsizetype before = client.messages.size();
            client.send(message.text);
            QTRY_VERIFY(client.messages.size() > before);
            QCOMPARE(client.last("refused").value("reason").toString(), QString(message.reason));
        }
        const WebRemoteCounters& counters = show.server().counters();
        // Only the sum is checked: the four refusals are counted once each, whichever counter each
        // falls under.
        QCOMPARE(counters.malformed + counters.unknownType + counters.missingField +
                     counters.tooLong,
                 4u);

        // The view-only token watches and may do nothing.
        Client viewer(WebShow::port, ViewToken);
        QTRY_VERIFY(!viewer.last("state").isEmpty());
        QVERIFY(!viewer.last("state").value("operator").toBool());
        // A view-only client is refused any script, with its own reason, and counted under
        // viewOnly.
        viewer.send(json("{'type':'script','text':'STOP,A'}"));
        QTRY_VERIFY(!viewer.last("refused").isEmpty());
        QCOMPARE(viewer.last("refused").value("reason").toString(),
                 QString("this client may only watch: its token is the view-only one"));
        QCOMPARE(counters.viewOnly, 1u);
        // Its STOP never ran: a later command of the operator's runs, and A still plays.
        client.send(json("{'type':'script','text':'SETOPACITY,A,200'}"));
        QTRY_COMPARE(show.layerOpacity(1), 200);
        QCOMPARE(show.label("pausedA"), QString("PLAYING"));
    }

    // A dissolve changes A's opacity many times over two seconds. The "time" field of each change
    // message shows how far apart the server sent them.
    void changesComeAtMostTwentyASecond()
    {
        WebShow show;
        Client client(WebShow::port, Token);
        QTRY_VERIFY(!client.last("state").isEmpty());
        // A dissolve changes the layer's opacity at every picture for two seconds.
        show.click("btnDissolve");
        QTRY_VERIFY_WITH_TIMEOUT(client.channelA().value("opacity").toDouble() == 0, 10000);
        QList<qint64> times;
        for (const QJsonObject& message : client.messages)
            if (message.value("type") == QLatin1String("change"))
                times.append(message.value("time").toInteger());
        QVERIFY2(times.size() >= 5, qPrintable(QString::number(times.size())));
        // Each gap must be at least 1000 / ChangesPerSecond milliseconds, in whole-number
        // division.
        for (qsizetype i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] - times[i - 1] >= 1000 / WebRemoteServer::ChangesPerSecond,
                     qPrintable(QStringLiteral("%1 ms apart").arg(times[i] - times[i - 1])));
    }

    // MaximumClients clients fill the server. The next opening is answered 503 and counted under
    // full. Once one client leaves, a new one gets in and receives the state.
    void thirtyTwoClientsAndNoMore()
    {
        WebShow show;
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < WebRemoteServer::MaximumClients; ++i)
            clients.push_back(std::make_unique<Client>(WebShow::port, Token));
        for (const auto& client : clients)
            QTRY_VERIFY(!client->last("state").isEmpty());
        QCOMPARE(upgradeStatus(Token), 503);
        QCOMPARE(show.server().counters().full, 1u);
        // One goes: there is room again.
        clients.front()->socket.close();
        QTRY_COMPARE(show.server().clientCount(), WebRemoteServer::MaximumClients - 1);
        Client next(WebShow::port, Token);
        QTRY_VERIFY(!next.last("state").isEmpty());
    }

    // A raw client opens the socket but never reads, while its hello frames keep asking for the
    // full state. The answers pile up unsent until the console drops it. The client that does read
    // must go on getting changes.
    void aClientThatDoesNotReadIsDropped()
    {
        WebShow show;
        Client reader(WebShow::port, Token);
        QTRY_VERIFY(!reader.last("state").isEmpty());
        // A client with a tiny receive window that asks for the whole state again and again
        // and never reads an answer.
        QTcpSocket stuck;
        // The small receive buffer is set before connecting so it applies to this connection, and
        // the unread answers back up sooner.
        stuck.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 2048);
        stuck.connectToHost(QHostAddress::LocalHost, WebShow::port);
        QVERIFY(stuck.waitForConnected(5000));
        stuck.write(upgradeRequest(Token));
        // Two clients: the reader and the stuck one. The stuck one never reads the 101 answer
        // either.
        QTRY_COMPARE(show.server().clientCount(), 2);
        // The loop stops once the drop is counted, after at most 3000 frames. The console runs in
        // this process, so it reads the frames only when events are processed, every 100 writes.
        for (int i = 0; i < 3000 && show.server().counters().dropped == 0; ++i) {
            stuck.write(clientFrame(json("{'type':'hello'}")));
            if (i % 100 == 99)
                QCoreApplication::processEvents(); // the console reads them
        }
        QTRY_COMPARE(show.server().counters().dropped, 1u);
        QTRY_COMPARE(show.server().clientCount(), 1);
        // The reader goes on hearing the show.
        show.click("btnResume");
        QTRY_COMPARE(reader.channelA().value("state").toString(), QString("PLAYING"));
    }
};

// The console has widgets, so this test needs a full QApplication rather than the GUI-less main.
QTEST_MAIN(TestWebRemoteConsole)
#include "test_web_remote_console.moc"
