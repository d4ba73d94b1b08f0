// The command server on a started console, driven by real TCP clients on 127.0.0.1.
#include "automation/action_runner.h"
#include "automation/connection_senders.h"
#include "automation/connection_store.h"
#include "automation/network_fixtures.h"
#include "automation/remote_command_server.h"
#include "core/main_menu.h"
#include "media/test_media.h"
#include "support/log_capture.h"
#include "support/modal_answers.h"
#include "support/show_console.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {
// Asks the system for a free local port by listening on port 0 and reading back the number it
// picked. The probe server is destroyed on return, which releases the port so the command server
// can bind it.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A console whose command server listens, switched on as the operator does.
struct ServedShow : Show {
    // Set by the default member initializer before the constructor body runs, so the port box can
    // be filled with it.
    quint16 port = freePort();

    ServedShow()
    {
        // The port must be in the box before the switch is clicked, because clicking starts the
        // server on whatever port the box holds.
        child<QLineEdit>("txtPort")->setText(QString::number(port));
        child<QCheckBox>("chkServerActive")->click();
        // qFatal aborts the whole test run, so every test built on this fixture can take a
        // listening server for granted.
        if (!main->commandServer().listening())
            qFatal("the command server does not listen");
    }

    // Connects, writes the bytes, and leaves the connection to the server.
    QTcpSocket* send(const QByteArray& bytes)
    {
        // Parented to the main window, so the socket is deleted with it; callers never close or
        // free it, and the server decides when the connection ends.
        auto* client = new QTcpSocket(main);
        client->connectToHost(QHostAddress::LocalHost, port);
        if (!client->waitForConnected(3000))
            qFatal("no connection to the command server");
        client->write(bytes);
        // Waits only until the bytes are handed to the socket; whether and when the server acts on
        // them is checked by the caller with QTRY.
        client->waitForBytesWritten(3000);
        return client;
    }
    bool waitIdle() const
    {
        // The action runner queues script commands; idle means everything received so far has run.
        // Gives up after 10 s and returns false.
        return QTest::qWaitFor([this] { return main->runner().idle(); }, 10000);
    }
    QSlider* slider(const char* name) const { return child<QSlider>(name); }
};
} // namespace

class TestRemote : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs raw received bytes with the command strings commandsOf must return: dots
    // become commas, a bar separates commands, and line-end or trailing blanks are dropped.
    void aLineBecomesCommands_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QStringList>("commands");
        QTest::newRow("dots and CR") << QByteArray("PLAY.A\r") << QStringList{"PLAY,A"};
        QTest::newRow("three commands") << QByteArray("STOP.AB|LOAD.A.12|PLAY.A")
                                        << QStringList{"STOP,AB", "LOAD,A,12", "PLAY,A"};
        QTest::newRow("a decimal point splits")
            << QByteArray("SETOPACITY.A.127.5") << QStringList{"SETOPACITY,A,127,5"};
        // A lone bar yields two empty commands, one on each side, not zero.
        QTest::newRow("only a bar") << QByteArray("|") << QStringList{"", ""};
        QTest::newRow("trailing blanks") << QByteArray("PLAY,B \t ") << QStringList{"PLAY,B"};
        // Twenty bars make twenty-one empty commands, the largest count still accepted.
        QTest::newRow("twenty-one") << QByteArray(20, '|') << QStringList(21, QString());
    }
    void aLineBecomesCommands()
    {
        QFETCH(QByteArray, line);
        QFETCH(QStringList, commands);
        QCOMPARE(RemoteCommandServer::commandsOf(line), std::optional(commands));
    }

    void moreThanTwentyOneCommandsAreRefusedWhole()
    {
        // Twenty-one bars make twenty-two commands, one over the limit, so commandsOf gives no
        // list at all.
        QCOMPARE(RemoteCommandServer::commandsOf(QByteArray(21, '|')), std::nullopt);
        LogCapture log;
        ServedShow show;
        // The valid SETVOLUME in front of the bars must not run either: the whole line is refused,
        // so volA stays at 0.
        show.send("SETVOLUME.A.10" + QByteArray(21, '|') + "\r\n");
        QTRY_COMPARE(log.containing("the message is refused").size(), 1);
        QCOMPARE(show.slider("volA")->value(), 0);
    }

    void messagesDriveTheConsole()
    {
        ServedShow show;
        const QList<int> clips = show.add({media("clip_6s.mp4"), media("video_only.mp4")});
        show.load(1, clips[0]);
        show.load(2, clips[1]);
        // Loading puts channel A in PAUSED; the label is polled because loading finishes
        // asynchronously.
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));

        show.send("PLAY.A\r\n");
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));

        // Three commands in one line run in order: both channels stop, A loads the second clip,
        // then A plays it.
        show.send(QStringLiteral("STOP.AB|LOAD.A.%1|PLAY.A\r\n").arg(clips[1]).toLatin1());
        QTRY_COMPARE(show.main->state().codiceA, clips[1]);
        QVERIFY(show.waitIdle());
        // After STOP.AB channel B holds no clip, shown as -1, while A was reloaded by the later
        // LOAD.
        QCOMPARE(show.main->state().codiceB, -1);
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));

        show.send("SETOPACITY.A.127.5\n");
        // The opacity slider reads 255 minus the first argument: 255 - 127 = 128, and the ".5"
        // becomes a second argument.
        QTRY_COMPARE(show.slider("AlphaTrack1")->value(), 128);
        show.send("|\r\n");
        // The two empty commands of "|" still pass through the runner, which must become idle
        // without any change.
        QVERIFY(show.waitIdle());

        // What does nothing is logged, never silent: an unknown word, a wrong channel letter;
        // the empty commands of "|" are no mistake.
        LogCapture log;
        show.send("PALY.A|SETOPACITY.C.10|SETOPACITY.A.20\n");
        // The third command still runs after the two that fail: 255 - 20 = 235.
        QTRY_COMPARE(show.slider("AlphaTrack1")->value(), 235);
        // Exactly two "Script line" entries, one for each failing command; the valid command
        // writes none.
        QCOMPARE(log.containing("Script line").size(), 2);
        QCOMPARE(log.containing("Script line \"PALY,A\": no such command, nothing done").size(), 1);
        QCOMPARE(log.containing("Script line \"SETOPACITY,C,10\": \"C\" is no channel (A, B or "
                                "AB), nothing done")
                     .size(),
                 1);
    }

    // One connection carries one line: the server waits for a whole line, runs it once, then
    // closes.
    void oneMessageAConnectionWholeAndOnce()
    {
        ServedShow show;
        QList<int> volumes;
        // Records every value the volume slider takes, so a command that runs twice or not at all
        // shows up.
        connect(show.slider("volA"), &QSlider::valueChanged, this,
                [&volumes](int value) { volumes.append(value); });

        // Split across two writes: runs once, when the line is whole.
        QTcpSocket* client = show.send("SETVOLUME.A.");
        // Gives the server time to act on the partial line; nothing may change before the line end
        // arrives.
        QTest::qWait(300);
        QVERIFY(volumes.isEmpty());
        client->write("30\r\n");
        // SETVOLUME.A.30 sets the slider to 100 - 30 = 70, once.
        QTRY_COMPARE(volumes, QList<int>{70});
        // The server closes the connection after its line; a second line is not read.
        QTRY_COMPARE(client->state(), QAbstractSocket::UnconnectedState);
        show.send("SETVOLUME.A.10\nSETVOLUME.A.20\n");
        // Both lines arrive in one write, but only the first runs: 100 - 10 = 90 is appended and
        // the second line is dropped.
        QTRY_COMPARE(volumes, (QList<int>{70, 90}));
        // The short wait makes sure the dropped second line does not run later.
        QTest::qWait(100);
        QCOMPARE(volumes.size(), 2);

        // A line without its line end, then the close: nothing runs, and the log says so.
        LogCapture log;
        QTcpSocket* cut = show.send("SETVOLUME.A.50");
        // Closing before any line end must produce a log entry and leave volumes unchanged.
        cut->disconnectFromHost();
        QTRY_COMPARE(log.containing("before the end of its line; refused: SETVOLUME.A.50").size(),
                     1);
        QCOMPARE(volumes.size(), 2);
    }

    void everyLineEndEndsALine_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
        QTest::newRow("CR alone") << QByteArray("\r");
    }
    // Any of LF, CR LF or a lone CR must end the line while the connection stays open.
    void everyLineEndEndsALine()
    {
        QFETCH(QByteArray, end);
        ServedShow show;
        // The client keeps its connection open: the line end alone makes the line whole.
        show.send("SETVOLUME.A.30" + end);
        // 100 - 30 = 70 once the line is complete.
        QTRY_COMPARE(show.slider("volA")->value(), 70);
    }

    void twentyClientsAtOnceAreAllHeard()
    {
        ServedShow show;
        QList<int> volumes;
        connect(show.slider("volA"), &QSlider::valueChanged, this,
                [&volumes](int value) { volumes.append(value); });
        QList<QTcpSocket*> clients;
        // All twenty connections are started before any is written to, so the server holds them at
        // the same time.
        for (int i = 1; i <= 20; ++i) {
            auto* client = new QTcpSocket(show.main);
            client->connectToHost(QHostAddress::LocalHost, show.port);
            clients.append(client);
        }
        for (int i = 0; i < 20; ++i) {
            QVERIFY(clients.at(i)->waitForConnected(3000));
            // Client i sends volume i, so each message leaves a distinct slider value, 100 - i.
            clients.at(i)->write(QStringLiteral("SETVOLUME.A.%1\r\n").arg(i + 1).toLatin1());
        }
        // One change per message; the timeout is longer because twenty commands are queued through
        // the runner.
        QTRY_COMPARE_WITH_TIMEOUT(volumes.size(), 20, 5000);
        QVERIFY(show.waitIdle());
        QList<int> expected;
        for (int i = 1; i <= 20; ++i)
            expected.append(100 - i);
        QList<int> seen = volumes;
        // Arrival order across connections is not fixed, so values are sorted descending before
        // comparing with 99 down to 80.
        std::sort(seen.begin(), seen.end(), std::greater<>());
        QCOMPARE(seen, expected); // each message once
    }

    void anErrorIsShownWithoutABoxAndTheServerStaysUp()
    {
        ServedShow show;
        // ModalAnswers collects every message box that opens; it must stay empty here because
        // errors go to the status bar.
        ModalAnswers answers;
        show.send("SETOPACITY.A.x\r\n");
        QTRY_VERIFY(
            show.main->statusBar()->currentMessage().contains("'x' is not a valid integer value"));
        QVERIFY(show.main->statusBar()->currentMessage().contains("message from 127.0.0.1:"));
        show.send("SETOPACITY.A.55\r\n");
        // The server keeps serving after the error: 255 - 55 = 200.
        QTRY_COMPARE(show.slider("AlphaTrack1")->value(), 200);
        QVERIFY(answers.seen.isEmpty());
    }

    void junkIsCutOff()
    {
        LogCapture log;
        ServedShow show;
        // Ten bytes over MaxLineBytes with no line end: the server drops the connection instead of
        // buffering more.
        QTcpSocket* longLine = show.send(QByteArray(RemoteCommandServer::MaxLineBytes + 10, 'x'));
        QTRY_COMPARE(longLine->state(), QAbstractSocket::UnconnectedState);
        // One log entry reports the dropped bytes and where they came from.
        QCOMPARE(log.containing("bytes from").size(), 1);
        // The runner being idle shows nothing from the cut-off bytes was queued as a command.
        QCOMPARE(show.main->runner().idle(), true);
    }

    void idleConnectionsGiveWayToNewOnes()
    {
        ServedShow show;
        QList<QTcpSocket*> idle;
        int connected = 0;
        // Opens ten more connections than MaxConnections and leaves them all silent.
        for (int i = 0; i < RemoteCommandServer::MaxConnections + 10; ++i) {
            auto* client = new QTcpSocket(show.main);
            connect(client, &QTcpSocket::connected, this, [&connected] { ++connected; });
            client->connectToHost(QHostAddress::LocalHost, show.port);
            idle.append(client);
        }
        // Every socket reports connected, so the limit is enforced by the server after accepting,
        // not by refusing at TCP level.
        QTRY_COMPARE_WITH_TIMEOUT(connected, int(idle.size()), 10000);
        show.send("SETVOLUME.A.25\r\n");
        // A new client still gets through past the limit: 100 - 25 = 75.
        QTRY_COMPARE(show.slider("volA")->value(), 75);
        // Making room closes the oldest idle connection, the first one opened.
        QTRY_COMPARE(idle.first()->state(), QAbstractSocket::UnconnectedState); // the oldest
    }

    void theSwitchAndThePort()
    {
        ServedShow show;
        auto* active = show.child<QCheckBox>("chkServerActive");
        // Clicking the checked switch turns the server off, and the port stops accepting
        // connections.
        active->click(); // off: connections are refused
        QVERIFY(!show.main->commandServer().listening());
        QTcpSocket refused;
        refused.connectToHost(QHostAddress::LocalHost, show.port);
        QVERIFY(!refused.waitForConnected(1000));

        // A port in use: the network's error, and the box shows the server is not listening.
        QTcpServer other;
        // Another server takes the same port on all addresses, so the command server cannot bind
        // it.
        QVERIFY(other.listen(QHostAddress::Any, show.port));
        ModalAnswers answers;
        active->click();
        // A failed start leaves the box unchecked so the switch matches the server's real state.
        QVERIFY(!active->isChecked());
        QVERIFY(!show.main->commandServer().listening());
        // The bind failure is reported in exactly one message box.
        QCOMPARE(answers.seen.size(), 1);

        // Each invalid port text is rejected before any bind is tried: out of range, empty, or
        // zero.
        for (const char* port : {"70000", "", "0"}) {
            show.child<QLineEdit>("txtPort")->setText(port);
            active->click();
            QVERIFY(!active->isChecked());
        }
        // The first box came from the port in use, so only the later three, one per invalid text,
        // are compared here.
        QCOMPARE(answers.seen.mid(1),
                 (QStringList{"'70000' is not a port: give a number from 1 to 65535",
                              "'' is not a valid integer value",
                              "'0' is not a port: give a number from 1 to 65535"}));
    }

    // The box always shows the port the server listens on: it cannot be edited meanwhile.
    void thePortIsLockedWhileTheServerListens()
    {
        ServedShow show;
        auto* port = show.child<QLineEdit>("txtPort");
        // While the server listens the port box is read-only, so its text always names the port in
        // use.
        QVERIFY(port->isReadOnly());
        port->selectAll();
        QTest::keyClicks(port, "1234");
        // Typing into the read-only box changes nothing.
        QCOMPARE(port->text(), QString::number(show.port));
        show.child<QCheckBox>("chkServerActive")->click(); // off
        // Turning the server off makes the box editable again.
        QVERIFY(!port->isReadOnly());
        port->selectAll();
        QTest::keyClicks(port, "1234");
        QCOMPARE(port->text(), QString("1234"));
    }

    // After a stop and start the server listens again as it was left, on its port; off stays
    // off; a port taken meanwhile leaves it off with the reason in the status line.
    void theServerComesBackAsItWasLeft()
    {
        ServedShow show;
        // Restarts the console; the switch state and port must come back from what was stored.
        show.restart();
        auto* active = show.child<QCheckBox>("chkServerActive");
        QVERIFY(active->isChecked());
        QCOMPARE(show.child<QLineEdit>("txtPort")->text(), QString::number(show.port));
        QVERIFY(show.main->commandServer().listening());
        show.send("SETVOLUME.A.40\n");
        QTRY_COMPARE(show.slider("volA")->value(), 60);

        // Stops the server without touching the switch, as a shutdown does, so the port is free
        // for the other server and the stored state still says on.
        show.main->commandServer().stop(); // as when the console is down
        QTcpServer other;
        QVERIFY(other.listen(QHostAddress::Any, show.port));
        show.restart();
        active = show.child<QCheckBox>("chkServerActive");
        // With the port taken at start, the switch comes back off and the status bar gives the
        // reason instead of a box.
        QVERIFY(!active->isChecked());
        QVERIFY(!show.main->commandServer().listening());
        QVERIFY2(show.main->statusBar()->currentMessage().startsWith("The command server is off: "),
                 qPrintable(show.main->statusBar()->currentMessage()));
        other.close();

        // The operator turns the server on and off again; the last choice, off, is what the next
        // start restores, and the port is kept.
        active->click(); // on, then off by the operator: off after the next start
        QVERIFY(active->isChecked());
        active->click();
        show.restart();
        QVERIFY(!show.child<QCheckBox>("chkServerActive")->isChecked());
        QCOMPARE(show.child<QLineEdit>("txtPort")->text(), QString::number(show.port));
    }
};

namespace {
// Fills the "Connections" dialog when it shows, presses "SAVE", and says whether it closed.
struct ConnectionAnswer {
    // Each answer fills the dialog's fields once; fields left out of a brace initializer stay
    // empty.
    QString name;
    // Index into the dialog's radio buttons in the order findChildren returns them; the tests use
    // 0 for TCP, 1 for UDP, 2 for the web type and 3 for QVX.
    int type = 0;
    QString host, port, url, username, password;
};

// The entry opens a modal dialog whose event loop blocks the caller, so the answers must be queued
// on a timer before the entry is triggered. tries is copied into the lambda; console and closed
// must outlive the dialog.
void answerConnectionDialog(StartedConsole& console, const QList<ConnectionAnswer>& tries,
                            QList<bool>* closed)
{
    QTimer::singleShot(50, console.main, [&console, tries, closed] {
        auto* dialog = console.console->window("AddConnection");
        // QTRY_VERIFY returns from the lambda on failure, leaving the dialog open.
        QTRY_VERIFY(dialog->isVisible());
        for (const ConnectionAnswer& answer : tries) {
            dialog->findChild<QLineEdit*>("nome")->setText(answer.name);
            // Clicking the radio button first, because the chosen type decides which fields the
            // dialog checks.
            dialog->findChildren<QRadioButton*>().at(answer.type)->click();
            const QList<std::pair<const char*, QString>> fields = {{"host", answer.host},
                                                                   {"port", answer.port},
                                                                   {"url", answer.url},
                                                                   {"username", answer.username},
                                                                   {"password", answer.password}};
            for (const auto& [name, text] : fields)
                dialog->findChild<QLineEdit*>(name)->setText(text);
            dialog->findChild<QPushButton*>("btnSave")->click();
            // Records after each SAVE whether the dialog accepted it and closed; the caller
            // compares this list.
            closed->append(!dialog->isVisible());
            // Stops at the first accepted answer; the remaining tries are not used.
            if (!dialog->isVisible())
                return;
        }
        // No answer was accepted, so Cancel ends the modal loop and the test can continue.
        dialog->findChild<QPushButton*>("btnCancel")->click();
    });
}

void triggerConnectionEntry(StartedConsole& console, const QString& entry)
{
    // Matches the menu entry by its visible text; qFatal ends the run if no entry has that text.
    for (QAction* action : console.main->findChild<QMenu*>("mConn")->actions())
        if (action->text() == entry) {
            action->trigger();
            return;
        }
    qFatal("no entry %s", qPrintable(entry));
}
} // namespace

class TestConnections : public QObject {
    Q_OBJECT
private slots:
    // Each row gives an address text and whether isConnectionAddress accepts it.
    void addressRules_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        QTest::newRow("four groups") << "192.168.1.10" << true;
        QTest::newRow("two dots") << "192.168.1" << false;
        QTest::newRow("above 255") << "256.1.1.1" << false;
        QTest::newRow("empty group") << "1..2.3" << false;
        QTest::newRow("leading dot") << ".1.2.3" << false;
        // Five number groups are accepted, matching what isConnectionAddress returns for this
        // text.
        QTest::newRow("five groups, as always") << "1.2.3.4.5" << true;
        QTest::newRow("four digits") << "1.2.3.1000" << false;
        QTest::newRow("a name") << "host.example.org" << false;
        // Extra characters after a valid address are refused, so nothing beyond the address
        // reaches a command line.
        QTest::newRow("a shell") << "1.2.3.4;rm" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void addressRules()
    {
        QFETCH(QString, address);
        QFETCH(bool, taken);
        QCOMPARE(isConnectionAddress(address), taken);
    }

    void theDialogChecksWhatTheTypeNeeds()
    {
        StartedConsole show;
        QList<bool> closed;
        // The first four tries are refused in turn: empty name, three-group address, port over
        // 65535, empty port; the fifth is saved as row 1.
        answerConnectionDialog(show,
                               {{"", 0, "127.0.0.1", "1717"},
                                {"Desk", 0, "192.168.1", "1717"},
                                {"Desk", 0, "127.0.0.1", "70000"},
                                {"Desk", 0, "127.0.0.1", ""},
                                {"Desk", 0, "127.0.0.1", "1717"}},
                               &closed);
        triggerConnectionEntry(show, "Create a connection");
        QCOMPARE(closed, (QList<bool>{false, false, false, false, true}));
        QCOMPARE(show.fixture.scalar(R"(select "tiponome" from "connessioni" where "id" = 1)")
                     .toString()
                     .trimmed(),
                 QString("TCP"));
        QCOMPARE(show.fixture.scalar(R"(select "port" from "connessioni" where "id" = 1)").toInt(),
                 1717);

        closed.clear();
        answerConnectionDialog(show, {{"Peer", 3, "", ""}}, &closed);
        triggerConnectionEntry(show, "Create a connection");
        // A QVX row needs neither host nor port, so empty fields are saved.
        QCOMPARE(closed, QList<bool>{true}); // another Quillon may wait for its address
        closed.clear();
        answerConnectionDialog(
            show,
            {{"Web", 2, "", "", "file:///etc/passwd"}, {"Web", 2, "", "", "http://127.0.0.1/cue"}},
            &closed);
        triggerConnectionEntry(show, "Create a connection");
        QCOMPARE(closed, (QList<bool>{false, true}));
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "connessioni")").toInt(), 3);
        // After saving, the current database record is the newest row.
        QCOMPARE(show.main->database().dbConn.integer("id"), 3);

        // Editing keeps the id; deleting asks first.
        QVERIFY(show.main->database().dbConn.locate("id", 1));
        closed.clear();
        // Changing the type to UDP keeps id 1; tiponome then reads UDP.
        answerConnectionDialog(show, {{"Desk 2", 1, "10.0.0.5", "9000"}}, &closed);
        triggerConnectionEntry(show, "Edit connection");
        QCOMPARE(show.fixture.scalar(R"(select "tiponome" from "connessioni" where "id" = 1)")
                     .toString()
                     .trimmed(),
                 QString("UDP"));
        ModalAnswers answers;
        // Preset answer for the confirmation box, so the delete goes ahead.
        answers.button("Yes");
        triggerConnectionEntry(show, "Delete connection");
        // The question names the row by its edited name.
        QCOMPARE(answers.seen, QStringList{"Are you sure to delete connection: Desk 2"});
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "connessioni")").toInt(), 2);
    }

    void testingAConnection()
    {
        Listener tcp;
        Listener web;
        QList<QByteArray> requests;
        // Answers each web request once its headers end with a blank line: 404 for /missing, 200
        // with a two-byte body otherwise, then closes.
        connect(&web.server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = web.open.last();
            connect(socket, &QTcpSocket::readyRead, socket, [&web, &requests, socket] {
                // Data can come in several reads; nothing is answered until the header block is
                // whole.
                if (!web.received.last().contains("\r\n\r\n"))
                    return;
                requests.append(web.received.last());
                const bool missing = web.received.last().startsWith("GET /missing");
                socket->write(missing ? "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"
                                      : "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
        // A port nothing listens on, used for the rows that must fail.
        const quint16 dead = freePort();
        QUdpSocket udp;
        // A bound UDP socket on the loopback address receives the datagram of row 6.
        QVERIFY(udp.bind(QHostAddress::LocalHost));
        const QString site = QStringLiteral("http://127.0.0.1:%1").arg(web.port());
        // Rows are written before the console starts, each with id, type, host, port and
        // optionally URL and credentials.
        StartedConsole show([&](const ShowFixture& fixture) {
            insertConnection(fixture, 1, 0, "127.0.0.1", tcp.port());
            insertConnection(fixture, 2, 3, "127.0.0.1", dead);
            insertConnection(fixture, 3, 2, "", 0, site + "/missing");
            insertConnection(fixture, 4, 2, "", 0, site + "/cue", "user", "pass");
            insertConnection(fixture, 5, 2, "", 0, site + "/open");
            insertConnection(fixture, 6, 1, "127.0.0.1", udp.localPort());
            insertConnection(fixture, 7, 1, "127.0.0.1", dead);
        });
        ModalAnswers answers;
        // Each test is awaited until its box appears before the next one starts, so answers.seen
        // lists results in id order.
        for (int id = 1; id <= 7; ++id) {
            QVERIFY(show.main->database().dbConn.locate("id", id));
            triggerConnectionEntry(show, "Test connection");
            QTRY_COMPARE_WITH_TIMEOUT(answers.seen.size(), id, 6000);
        }
        // UDP is tried as UDP: a datagram that a receiver takes, and one that is refused.
        const QString udpAt = QStringLiteral("127.0.0.1:%1").arg(udp.localPort());
        const QString deadAt = QStringLiteral("127.0.0.1:%1").arg(dead);
        QCOMPARE(answers.seen,
                 (QStringList{"Connection TCP OK", "Connection QVX fail", "Connection HTTP fail",
                              "Connection HTTP OK", "Connection HTTP OK",
                              "Connection UDP OK\n\nA datagram went to " + udpAt +
                                  " and nothing refused it. UDP has no answer: whether a program "
                                  "there takes the text cannot be checked.",
                              "Connection UDP fail\n\n" + deadAt +
                                  " refused the datagram: nothing listens there."}));
        // The datagram really reached the bound socket.
        QVERIFY(udp.hasPendingDatagrams());
        // Each request with its own row's credentials, and none without.
        QCOMPARE(requests.size(), 3);
        // Row 4 has a username and password, so its request carries a Basic header.
        QVERIFY(requests.at(1).contains("Authorization: Basic dXNlcjpwYXNz"));
        // Row 5 has no credentials and sends no Authorization header, but does send the test user
        // agent.
        QVERIFY(!requests.at(2).contains("Authorization"));
        QVERIFY(requests.at(2).contains(ConnectionSenders::TestUserAgent.toLatin1()));
        // From the first test on, CONNSEND's requests say the same.
        show.main->eseguiScript("CONNSEND,5");
        QTRY_COMPARE(requests.size(), 4);
        QVERIFY(requests.at(3).contains(ConnectionSenders::TestUserAgent.toLatin1()));
    }

    void theViewerGetsTheAddressAsOneArgument()
    {
        QTemporaryDir dir;
        const QString viewer = dir.filePath("viewer.sh");
        const QString seen = dir.filePath("seen.txt");
        QFile script(viewer);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nls -l /proc/$$/fd/ > '%1.fd'\n"
                                    "printf '%s|' \"$#\" \"$@\" > '%1'\n")
                         .arg(seen)
                         .toUtf8());
        script.close();
        // The file must be executable by its owner so the console can run it directly.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        StartedConsole show([](const ShowFixture& fixture) {
            insertConnection(fixture, 1, 3, "10.0.0.5", 1717);
            insertConnection(fixture, 2, 3, "1.2.3.4;touch", 1717);
        });

        ModalAnswers answers;
        // A cancelled input box must leave the viewer setting empty.
        answers.text(std::nullopt); // "Cancel": nothing changes
        show.main->mainMenu()->action("File/Set vnc viewer")->trigger();
        QCOMPARE(show.fixture.settings().readFirstLine(SettingsFile::VncViewer).value_or(""),
                 QString());
        answers.text(viewer);
        show.main->mainMenu()->action("File/Set vnc viewer")->trigger();
        QCOMPARE(show.fixture.settings().readFirstLine(SettingsFile::VncViewer), viewer);

        triggerConnectionEntry(show, "Vnc connect");
        const auto written = [&seen] {
            QFile result(seen);
            return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
        };
        QTRY_COMPARE(written(), QByteArray("1|10.0.0.5|"));
        // The viewer runs on beside the show: it holds none of the console's files.
        QFile descriptors(seen + ".fd");
        QVERIFY(descriptors.open(QIODevice::ReadOnly));
        const QByteArray held = descriptors.readAll();
        // The descriptor list must show neither the database file nor any socket, so the viewer
        // keeps none of the console's open files.
        QVERIFY2(!held.contains(".FDB") && !held.contains("socket:"), held.constData());

        QVERIFY(show.main->database().dbConn.locate("id", 2));
        // Row 2's host fails the address check, so no viewer is started and a box says why.
        triggerConnectionEntry(show, "Vnc connect");
        QCOMPARE(answers.seen.last(),
                 QString("\"1.2.3.4;touch\" is not an address to connect to."));
    }

    void anotherQuillonDrivenOverItsCommandServer()
    {
        ServedShow peer;
        // The second console's row 1 has type 3 and points at the served peer's command server.
        StartedConsole console([&](const ShowFixture& fixture) {
            insertConnection(fixture, 1, 3, "127.0.0.1", peer.port);
        });
        // CONNSEND passes the rest of the line to the peer unchanged, bars and dots included.
        console.main->eseguiScript("CONNSEND,1,SETOPACITY.A.100|SETVOLUME.A.30");
        // The peer runs both commands: opacity 255 - 100 = 155, volume 100 - 30 = 70.
        QTRY_COMPARE(peer.slider("AlphaTrack1")->value(), 155);
        QTRY_COMPARE(peer.slider("volA")->value(), 70);
        // The sending console's own slider stays at 0: the commands ran only on the peer.
        QCOMPARE(console.child<QSlider>("AlphaTrack1")->value(), 0);
    }
};

int main(int argc, char* argv[])
{
    // Widgets need a QApplication, created once for both test classes.
    QApplication app(argc, argv);
    TestRemote remote;
    TestConnections connections;
    // Both suites always run; qExec returns the count of failed tests, so the OR is nonzero if
    // either suite failed.
    return QTest::qExec(&remote, argc, argv) | QTest::qExec(&connections, argc, argv);
}
#include "test_remote.moc"
