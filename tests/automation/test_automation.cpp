// Automation on a started console: script lines, actions, the pad and the senders, with real
// players on generated media, the real show database and real sockets on 127.0.0.1.
#include "automation/action_runner.h"
#include "automation/connection_senders.h"
#include "automation/network_fixtures.h"
#include "automation/script_interpreter.h"
#include "control/osc_packet.h"
#include "core/console_application.h"
#include "core/console_controls.h"
#include "media/ff_player.h"
#include "media/test_media.h"
#include "support/log_capture.h"
#include "support/modal_answers.h"
#include "support/show_console.h"
#include "ui/action_pad.h"
#include "ui/dataset_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

namespace {
// Adds a stored action row with this id, name and script. Tests call it from the seed function,
// before the console reads the table.
void insertAction(const ShowFixture& fixture, int id, const QString& name, const QString& script)
{
    fixture.exec(R"(insert into "azioni" ("id", "nome", "script") values (?, ?, ?))",
                 {id, name, script});
}

// A show whose console is extended by rows the test puts in first.
struct AutomationShow : Show {
    // The seed is handed to Show. As the struct's comment says, it runs first, so the rows it
    // inserts are present at startup.
    explicit AutomationShow(const std::function<void(const ShowFixture&)>& seed = {})
        : Show(seed)
    {
    }

    // Runs a single script line on the main console. Errors such as ScriptError propagate to the
    // test.
    void line(const QString& text) { main->eseguiScript(text); }
    int volume(int channel) const { return main->channels().TheVolume(channel)->value(); }
    bool waitIdle() const
    {
        // Polls the action runner for up to 10 s. On timeout it returns false, so
        // QVERIFY(waitIdle()) fails rather than hangs.
        return QTest::qWaitFor([this] { return main->runner().idle(); }, 10000);
    }
};
} // namespace

class TestAutomation : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsFoundAtStartUp()
    {
        const StartedConsole started;
        // Every control the console looks up by name was found when it started.
        QCOMPARE(started.main->controls().unresolved(), QStringList());
    }

    void linesDriveTheConsoleAsTheOperatorWould()
    {
        AutomationShow show;
        const QList<int> clips = show.add({media("clip_6s.mp4"), media("video_only.mp4")});
        show.load(1, clips[0]);
        show.load(2, clips[1]);
        // Both players must have opened their clips before the script lines act on them.
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        QTRY_COMPARE(show.label("pausedB"), QString("PAUSED"));

        show.line("play,a");
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        show.line("PAUSE,A");
        QTRY_VERIFY(show.player(1)->Paused());
        show.line("PLAY,X"); // an unknown channel falls back to Player A
        QTRY_VERIFY(!show.player(1)->Paused());

        show.line("STOP, B"); // the blank is part of the channel's name: nothing
        QCOMPARE(show.main->state().codiceB, clips[1]);
        show.line("STOP,B");
        // -1 in codiceB means channel B holds no clip.
        QCOMPARE(show.main->state().codiceB, -1);
        QCOMPARE(show.player(2)->PlayState(), psStop);
        QVERIFY(!show.layer(2)->holdsPicture()); // the layer is empty again

        show.line("SETVOLUME,AB,80");
        QCOMPARE(show.volume(1), 20);
        QCOMPARE(show.volume(2), 20);
        show.line("SETVOLUME,A,150");
        QCOMPARE(show.volume(1), 0);
        // Opacity is inverted on the slider: a scripted 0 puts AlphaTrack2 at 255.
        show.line("SETOPACITY,B,0");
        QCOMPARE(show.child<QSlider>("AlphaTrack2")->value(), 255);
        // A missing value is an error in the line itself and raises ScriptError, not a silent
        // no-op.
        QVERIFY_THROWS_EXCEPTION(ScriptError, show.line("SETOPACITY,A,"));

        // Mute swaps the two channels' states.
        show.click("btnMuteA1");
        QVERIFY(show.player(1)->Mute());
        // With channel A muted and B not, the swap leaves A unmuted and B muted, and both buttons'
        // checked states follow.
        show.line("BUTTONCLICK,AB,MUTE");
        QVERIFY(!show.player(1)->Mute());
        QVERIFY(show.player(2)->Mute());
        QVERIFY(!show.child<QPushButton>("btnMuteA1")->isChecked());
        QVERIFY(show.child<QPushButton>("btnMuteB1")->isChecked());

        // LOAD puts the clip in the channel and leaves the operator's choices alone.
        show.select(clips[0]);
        show.line("LOAD,B," + QString::number(clips[1]));
        QCOMPARE(show.main->state().codiceB, clips[1]);
        // The script's LOAD does not change the selected channel, which is still 2 from
        // show.load(2, ...).
        QCOMPARE(show.main->state().selectedChannel, 2); // as the last load above left it
        // The playlist cursor stays on the clip the operator selected, not the one LOAD put in B.
        QCOMPARE(show.main->database().playlist.integer("codice"), clips[0]);
    }

    void stagesByTheirExactName()
    {
        AutomationShow show;
        // The names are compared exactly, so "main" finds nothing and no stage goes on air.
        show.line("LOADSTAGE,main,ON");
        QCOMPARE(show.label("stageOnAir"), QString("NO ACTIVE"));
        QVERIFY(!show.child<QPushButton>("btnScreen1")->isChecked());
        show.line("LOADSTAGE,Main,ON");
        QCOMPARE(show.label("stageOnAir"), QString("Main"));
        QVERIFY(show.child<QPushButton>("btnScreen1")->isChecked());
        show.line("STAGEACTIVE,OFF");
        QVERIFY(!show.child<QPushButton>("btnScreen1")->isChecked());
    }

    void switchesAndTheGrid()
    {
        AutomationShow show;
        show.line("PLAYAFTERLOAD,ON");
        QVERIFY(show.child<QPushButton>("chkPlayAfterLoad")->isChecked());
        // The switch is saved as the first line of its settings file: "1" for on, "0" for off.
        QCOMPARE(show.fixture.settings().readFirstLine(SettingsFile::PlayAfterLoad),
                 std::optional<QString>("1"));
        show.line("PLAYAFTERLOAD,OFF");
        QCOMPARE(show.fixture.settings().readFirstLine(SettingsFile::PlayAfterLoad),
                 std::optional<QString>("0"));

        // The stage not on air: the counts are taken, the grid is refused.
        show.line("GRID,B,4,3");
        // GRID selects the channel it names even when the grid itself is refused.
        QCOMPARE(show.main->state().selectedChannel, 2);
        QCOMPARE(show.label("gridH"), QString("4"));
        QCOMPARE(show.label("gridV"), QString("3"));
        QVERIFY(show.child<QPushButton>("btnPatternOff")->isChecked());
        show.line("STAGEACTIVE,ON");
        show.line("GRID,B,4,3");
        QVERIFY(show.child<QPushButton>("btnGrid")->isChecked());
        // Zero counts are not taken: gridH stays at 4 from the earlier GRID line.
        show.line("GRID,A,0,0");
        QCOMPARE(show.label("gridH"), QString("4"));
    }

    void connSendReachesTheStoredConnection()
    {
        Listener listener;
        QUdpSocket udp, osc;
        QVERIFY(udp.bind(QHostAddress::LocalHost));
        QVERIFY(osc.bind(QHostAddress::LocalHost));
        LogCapture log;
        AutomationShow show([&](const ShowFixture& fixture) {
            // Types 0 and 3 both reach the TCP listener, so two connections arrive there. Type 1
            // goes to the UDP socket and type 4 to the OSC socket.
            insertConnection(fixture, 1, 0, "127.0.0.1", listener.port());
            insertConnection(fixture, 2, 1, "127.0.0.1", udp.localPort());
            insertConnection(fixture, 3, 3, "127.0.0.1", listener.port());
            insertConnection(fixture, 4, 4, "127.0.0.1", osc.localPort());
        });
        show.line("CONNSEND,1"); // the missing text repeats the id
        show.line("CONNSEND,3,LOAD.A.12|PLAY.A");
        show.line("CONNSEND,2,GO 1");
        // There is no connection with id 9, so this line sends nothing anywhere.
        show.line("CONNSEND,9,lost");
        show.line("CONNSEND,4,no address");
        show.line(R"(CONNSEND,4,/cue/go 12 2.5 "two words" word)");
        QTRY_COMPARE(listener.received.size(), 2);
        QTRY_VERIFY(listener.received.contains("1\r\n"));
        QTRY_VERIFY(listener.received.contains("LOAD.A.12|PLAY.A\r\n"));
        QTRY_VERIFY(udp.hasPendingDatagrams());
        QCOMPARE(udp.receiveDatagram().data(), QByteArray("GO 1"));
        // OSC: one message, its arguments typed; a text that is none is not sent.
        QTRY_VERIFY(osc.hasPendingDatagrams());
        const auto messages = readOscDatagram(osc.receiveDatagram().data());
        QVERIFY(messages && messages->size() == 1);
        const OscMessage& sent = messages->first();
        QCOMPARE(sent.address, QString("/cue/go"));
        QCOMPARE(sent.types, QString("ifss"));
        // The arguments get their types from the text: 12 becomes an int, 2.5 a float, and the
        // quoted words one string.
        QCOMPARE(sent.arguments, QVariantList({qint64(12), 2.5, "two words", "word"}));
        QVERIFY(!osc.hasPendingDatagrams());
        QCOMPARE(log.containing("is no OSC message").size(), 1);
        // The test waits until no send is pending, so the show does not close while senders still
        // hold work.
        QTRY_COMPARE(show.main->senders().pending(), 0);
    }

    void aStartActionThatDissolvesDoesNotRunItselfForEver()
    {
        LogCapture log;
        AutomationShow show([](const ShowFixture& fixture) {
            // A start action that dissolves would start playback, and that would trigger the start
            // action again. The log line at the end shows the second run was refused exactly once.
            insertAction(fixture, 1, "Fade in", "BUTTONCLICK,A,DISSOLVE");
        });
        const int clip = show.add(media("clip_6s.mp4"));
        show.set(clip, R"("azione_iniziale" = 1)");
        show.stageActive();
        show.click("btnAutomatic"); // every dissolve also plays
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        show.click("btnResume");
        QVERIFY(show.waitIdle());
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        QCOMPARE(log.containing("is running or waiting already").size(), 1);
    }

    void aClipsStartAndEndActionsShowInTheActionsGrid()
    {
        AutomationShow show([](const ShowFixture& fixture) {
            insertAction(fixture, 1, "Other", "SETVOLUME,B,10");
            insertAction(fixture, 2, "Opening", "SETVOLUME,A,20");
            insertAction(fixture, 3, "Closing", "SETVOLUME,A,30");
        });
        const int clip = show.add(media("clip_vp9.webm"));
        show.set(clip, R"("azione_iniziale" = 2, "azione_finale" = 3)");
        auto* grid = show.child<DatasetGrid>("elencoAction");
        // Returns the name column (column 1) of the actions grid's current row.
        const auto shown = [grid] {
            return grid->model()->index(grid->currentIndex().row(), 1).data().toString().trimmed();
        };
        QCOMPARE(shown(), QString("Other"));
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        show.click("btnResume");
        // The start action's row is selected as soon as playback resumes.
        QCOMPARE(shown(), QString("Opening"));
        QTRY_COMPARE_WITH_TIMEOUT(show.player(1)->PlayState(), psEnd, 10000);
        QTRY_COMPARE(shown(), QString("Closing"));
        QVERIFY(show.waitIdle());
        // The end action runs last: SETVOLUME,A,30 shows as 70.
        QCOMPARE(show.volume(1), 70);
    }

    void thePadRunsOnlyWhileActionsAreActivated()
    {
        AutomationShow show([](const ShowFixture& fixture) {
            insertAction(fixture, 4, "Quiet", "SETVOLUME,A,30\r\nSETVOLUME,B,40\r\n");
        });
        auto* pad = static_cast<ActionPad*>(show.console->window("f_azioni"));
        // The first click clears the activation check box, so clicking the tile runs nothing and
        // the volume stays 0.
        show.child<QCheckBox>("chkActionActivated")->click();
        static_cast<QAbstractButton*>(pad->tile(4))->click();
        QVERIFY(show.waitIdle());
        QCOMPARE(show.volume(1), 0);

        show.child<QCheckBox>("chkActionActivated")->click();
        static_cast<QAbstractButton*>(pad->tile(4))->click();
        QCOMPARE(show.volume(1), 70); // the first line at once
        QVERIFY(show.waitIdle());
        // The second line runs only after the runner has gone on: level 40 shows as 60 once it is
        // idle.
        QCOMPARE(show.volume(2), 60);
        // Running a tile moves the actions cursor to that action's row.
        QCOMPARE(show.main->database().dbAzioni.integer("id"), 4);
    }

    void anEndActionIsSentBeforeTheNextClipLoads()
    {
        QUdpSocket listener;
        QVERIFY(listener.bind(QHostAddress::LocalHost));
        AutomationShow show([&](const ShowFixture& fixture) {
            insertConnection(fixture, 1, 1, "127.0.0.1", listener.localPort());
            insertAction(fixture, 1, "Tell", "CONNSEND,1,ended");
        });
        const QList<int> clips = show.add({media("clip_vp9.webm"), media("clip_mpeg4.avi")});
        // The "NEXT CLIP" status makes clips[1] load once the first clip ends, and that clip's end
        // action sends a UDP datagram.
        show.set(clips[0], R"("status" = 'NEXT CLIP', "azione_finale" = 1)");
        const int* opened = show.countOpenings(1);
        int openedWhenTold = 0;
        QByteArray told;
        // Records how many times player 1 had opened a clip at the moment the datagram arrived.
        connect(&listener, &QUdpSocket::readyRead, this, [&] {
            told = listener.receiveDatagram().data();
            openedWhenTold = *opened;
        });
        show.load(1, clips[0], true);
        QTRY_COMPARE_WITH_TIMEOUT(*opened, 2, 5000);
        QCOMPARE(show.main->state().codiceA, clips[1]);
        QCOMPARE(told, QByteArray("ended"));
        QCOMPARE(openedWhenTold, 1); // the first clip's opening only
    }

    void actionsAreAddedEditedAndDeletedThroughTheDialog()
    {
        AutomationShow show;
        // The click below blocks inside the dialog's exec(). This schedules a 50 ms timer that
        // fills in the name and script and presses save from within that loop.
        const auto answerDialog = [&](const QString& name, const QString& script) {
            QTimer::singleShot(50, this, [&, name, script] {
                auto* dialog = show.console->window("addAction");
                QTRY_VERIFY(dialog->isVisible());
                dialog->findChild<QLineEdit*>("nomeA")->setText(name);
                dialog->findChild<QPlainTextEdit*>("script")->setPlainText(script);
                dialog->findChild<QPushButton*>("btnSave")->click();
            });
        };
        // Without a name the dialog stays open.
        QTimer::singleShot(50, this, [&] {
            auto* dialog = show.console->window("addAction");
            QTRY_VERIFY(dialog->isVisible());
            dialog->findChild<QPlainTextEdit*>("script")->setPlainText("PLAY,A");
            dialog->findChild<QPushButton*>("btnSave")->click();
            QVERIFY(dialog->isVisible());
            dialog->findChild<QPushButton*>("btnCancel")->click();
        });
        show.click("btnAddAction");
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "azioni")").toInt(), 0);

        answerDialog("Go", "PLAY,A\nSETVOLUME,A,50");
        show.click("btnAddAction");
        QCOMPARE(show.fixture.scalar(R"(select "id" from "azioni" where "nome" = 'Go')").toInt(),
                 1);
        // Lines typed with "\n" are stored separated by "\r\n".
        QCOMPARE(show.fixture.scalar(R"(select "script" from "azioni" where "id" = 1)").toString(),
                 QString("PLAY,A\r\nSETVOLUME,A,50"));
        answerDialog("Stop", "STOP,A");
        show.click("btnAddAction");
        // After an add, the actions cursor sits on the new row, id 2.
        QCOMPARE(show.main->database().dbAzioni.integer("id"), 2);

        // Editing acts on the action the dialog opened with, wherever the cursor went.
        QVERIFY(show.main->database().dbAzioni.locate("id", 1));
        // The 20 ms timer fires before the 50 ms answer, moving the cursor to id 2 while the
        // dialog is open. The edit must still change id 1.
        QTimer::singleShot(20, this, [&] { show.main->database().dbAzioni.locate("id", 2); });
        answerDialog("Go now", "PLAY,AB");
        show.click("btnEditAction");
        QCOMPARE(show.fixture.scalar(R"(select "script" from "azioni" where "id" = 1)").toString(),
                 QString("PLAY,AB"));
        QCOMPARE(show.fixture.scalar(R"(select "script" from "azioni" where "id" = 2)").toString(),
                 QString("STOP,A"));

        QVERIFY(show.main->database().dbAzioni.locate("id", 2));
        show.child<DatasetGrid>("elencoAction")->showCursor();
        // ModalAnswers answers "Yes" to the confirmation box and records its text in seen.
        ModalAnswers answers;
        answers.button("Yes");
        show.click("btnDeleteAction");
        QCOMPARE(answers.seen, QStringList{"Are you sure to delete action: Stop"});
        QCOMPARE(show.fixture.scalar(R"(select count(*) from "azioni")").toInt(), 1);
        // The pad's tile for the deleted action is gone, not just hidden.
        QCOMPARE(static_cast<ActionPad*>(show.console->window("f_azioni"))->tile(2), nullptr);
    }

    void aClipCarriesItsStartAndEndActions()
    {
        AutomationShow show([](const ShowFixture& fixture) {
            insertAction(fixture, 3, "Lights", "SETVOLUME,B,10");
        });
        show.click("btnSetStartAction"); // no clip in the selected channel: nothing
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(2, clip);
        // The only action, id 3, is under the actions cursor. It becomes both the start and the
        // end action of the clip in channel B, the selected channel after the load.
        show.click("btnSetStartAction");
        show.click("btnSetEndAction");
        const auto stored = [&](const char* column) {
            return show.fixture
                .scalar(
                    QStringLiteral(R"(select "%1" from "playlist" where "codice" = ?)").arg(column),
                    {clip})
                .toInt();
        };
        QCOMPARE(stored("azione_iniziale"), 3);
        QCOMPARE(stored("azione_finale"), 3);
        // clipSettings[2] holds channel B's live copy of the clip's settings, kept in step with
        // the stored row.
        QCOMPARE(show.main->state().clipSettings[2].FAzione1, 3);
        QVERIFY(show.child<QLabel>("savedB")->isVisible());
        QCOMPARE(show.main->database().playlist.text("infoAzioneIniziale"), QString("YES"));

        show.click("btnClearStartAction");
        QCOMPARE(stored("azione_iniziale"), -1);
        QCOMPARE(show.main->state().clipSettings[2].FAzione1, -1);
        QCOMPARE(show.main->database().playlist.text("infoAzioneIniziale"), QString("NO"));
        QCOMPARE(stored("azione_finale"), 3); // the end action stays
        show.click("btnClearEndAction");
        QCOMPARE(stored("azione_finale"), -1);
        QCOMPARE(show.main->state().clipSettings[2].FAzione2, -1);

        // "PLAY" runs the start action of the channel; the script's PLAY does not.
        show.click("btnSetStartAction");
        show.line("PLAY,B");
        // SETVOLUME,B,10 has not run, so the volume still shows 0. The resume button then runs it,
        // showing 90.
        QCOMPARE(show.volume(2), 0);
        show.click("btnResume");
        QCOMPARE(show.volume(2), 90);
    }

    void anUnreachableHostHoldsNeitherTheScriptNorTheConsole()
    {
        // A port nobody listens on, and an HTTP server that never answers.
        quint16 deadPort = 0;
        {
            // The probe is destroyed at the end of this block, leaving a port number that nobody
            // listens on.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            deadPort = probe.serverPort();
        }
        Listener silent;
        AutomationShow show([&](const ShowFixture& fixture) {
            insertConnection(fixture, 1, 0, "127.0.0.1", deadPort);
            // Type 2 is sent to the URL; the host and port are left empty.
            insertConnection(fixture, 2, 2, "", 0,
                             QStringLiteral("http://127.0.0.1:%1/cue").arg(silent.port()));
            insertAction(
                fixture, 1, "Tell",
                "CONNSEND,1,x\r\nCONNSEND,2,y\r\nSETVOLUME,A,25\r\nBUTTONCLICK,A,DISSOLVE");
        });
        show.stageActive();
        show.panel(1)->transitionTime()->setValue(1);
        show.click("btnMakeAction");
        QVERIFY(show.waitIdle());
        // The script went on past both unreachable sends: level 25 shows as 75 and the dissolve
        // has started.
        QCOMPARE(show.volume(1), 75);
        QVERIFY(show.mixer().dissolving(1));
        // The dissolve runs to its end while the request still waits for an answer.
        QTRY_VERIFY_WITH_TIMEOUT(!show.mixer().dissolving(1), 3000);
        QTRY_COMPARE(silent.received.size(), 1);
        QVERIFY(silent.received.first().startsWith("GET /cue HTTP/1.1"));
        // The HTTP send is still waiting for its answer after the dissolve has ended.
        QVERIFY(show.main->senders().pending() >= 1);
    }
};

class TestSenders : public QObject {
    Q_OBJECT
private slots:
    void httpSendsItsRequestWithTheStoredCredentials()
    {
        Listener web;
        ConnectionSenders senders;
        // This handler is connected after Listener's own, so it runs second. By then the socket is
        // in open, and on each readyRead the received buffer is already appended before the
        // header-end check.
        connect(&web.server, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = web.open.last();
            connect(socket, &QTcpSocket::readyRead, socket, [&web, socket] {
                if (!web.received.last().contains("\r\n\r\n"))
                    return; // the whole request first
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
                socket->disconnectFromHost();
            });
        });
        QSignalSpy finished(&senders, &ConnectionSenders::finished);
        // The fields are id 7, type 2, no host, port 0, the URL with its query, and the user and
        // password.
        ConsoleControl::Connection http{
            7,      2,     {}, 0, QStringLiteral("http://127.0.0.1:%1/go?x=1").arg(web.port()),
            "user", "pass"};
        QVERIFY(senders.send(http, "ignored"));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        const QByteArray request = web.received.first();
        QVERIFY(request.startsWith("GET /go?x=1 HTTP/1.1\r\n"));
        // The request must carry an Authorization line with this exact Basic value and the fixed
        // User-Agent line.
        QVERIFY(request.contains("Authorization: Basic dXNlcjpwYXNz\r\n"));
        QVERIFY(request.contains("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"));
        // An HTTP send uses only the URL; the text passed to send is not part of the request.
        QVERIFY(!request.contains("ignored"));
    }

    void aSilentServerTimesOutAndAFullQueueDrops()
    {
        Listener silent;
        // With these limits, four sends to the silent server give one drop and three sends that
        // finish unsuccessfully.
        ConnectionSenders senders(ConnectionSenders::Limits{200, 200, 3, 1});
        QSignalSpy finished(&senders, &ConnectionSenders::finished);
        const ConsoleControl::Connection http{
            1, 2, {}, 0, QStringLiteral("http://127.0.0.1:%1/").arg(silent.port())};
        LogCapture log;
        for (int i = 0; i < 4; ++i)
            senders.send(http, {});
        QTRY_COMPARE(log.containing("dropped").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 3, 5000);
        for (const QList<QVariant>& arguments : finished)
            QCOMPARE(arguments.first().toBool(), false);
        QCOMPARE(senders.pending(), 0);
        // Three failed sends to the same destination produce a single "was not delivered" line.
        QCOMPARE(log.containing("was not delivered").size(), 1); // once, not once a send
    }

    // A failed send says why, in words the operator can act on.
    void aFailedSendSaysWhy_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("why");
        // Each row names a destination kind and the text the failure line must contain.
        QTest::newRow("nothing listens") << "closed port"
                                         << "(refused: nothing listens";
        QTest::newRow("no answer") << "dead host"
                                   << "(timed out: no answer within 300 ms)";
        QTest::newRow("UDP to a name") << "udp name"
                                       << "(not an IP address)";
    }
    void aFailedSendSaysWhy()
    {
        QFETCH(QString, to);
        QFETCH(QString, why);
        DeadHost dead;
        // The listener is destroyed at the end of this block, so its port refuses connections.
        quint16 closed = 0;
        {
            Listener gone;
            closed = gone.port();
        }
        ConnectionSenders::Limits limits;
        // 300 ms is the time-out that the "dead host" row expects to see quoted.
        limits.connectMs = 300;
        ConnectionSenders senders(limits);
        QSignalSpy finished(&senders, &ConnectionSenders::finished);
        LogCapture log;
        const ConsoleControl::Connection connection =
            to == "closed port" ? ConsoleControl::Connection{1, 0, "127.0.0.1", closed}
            : to == "dead host" ? ConsoleControl::Connection{1, 0, "127.0.0.1", dead.port}
                                : ConsoleControl::Connection{1, 1, "localhost", 9};
        QVERIFY(senders.send(connection, "cue"));
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        const QStringList lines = log.containing("was not delivered");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(why), qPrintable(lines.first()));
        // The reason must come from the sender, never the socket's generic text.
        QVERIFY(!lines.first().contains("Unknown error"));
    }

    // 300 sends wait on a host that never answers: it keeps 256 of them and drops the rest,
    // saying so once; a working TCP receiver and a UDP receiver get theirs at once meanwhile.
    void aDeadDestinationHoldsOnlyItsOwnSends()
    {
        DeadHost dead;
        Listener tcp;
        QUdpSocket udp;
        QVERIFY(udp.bind(QHostAddress::LocalHost));
        ConnectionSenders::Limits limits;
        limits.connectMs = 600000; // nothing of the dead host's ends while the test runs
        ConnectionSenders senders(limits);
        QSignalSpy finished(&senders, &ConnectionSenders::finished);
        QSignalSpy dropped(&senders, &ConnectionSenders::dropped);
        LogCapture log;
        const ConsoleControl::Connection toDead{1, 0, "127.0.0.1", dead.port};
        const ConsoleControl::Connection toTcp{2, 0, "127.0.0.1", tcp.port()};
        const ConsoleControl::Connection toUdp{3, 1, "127.0.0.1", udp.localPort()};
        // 300 sends to the dead host: 256 are kept waiting and 300 - 256 = 44 are dropped.
        for (int i = 0; i < 300; ++i)
            QVERIFY(senders.send(toDead, "lost"));
        QVERIFY(senders.send(toTcp, "cue 1"));
        QVERIFY(senders.send(toUdp, "cue 2"));

        QTRY_COMPARE(tcp.received.size(), 1);
        QTRY_COMPARE(tcp.received.first(), QByteArray("cue 1\r\n"));
        QTRY_VERIFY(udp.hasPendingDatagrams());
        QCOMPARE(udp.receiveDatagram().data(), QByteArray("cue 2"));
        // Only the two working destinations finish. None of the dead host's sends ends within the
        // 600 s time-out.
        QTRY_COMPARE(finished.size(), 2);
        for (const QList<QVariant>& send : finished)
            QVERIFY(send.first().toBool());
        QCOMPARE(dropped.size(), 44);
        for (const QList<QVariant>& send : dropped)
            QCOMPARE(send.first().toString(), QStringLiteral("127.0.0.1:%1").arg(dead.port));
        QCOMPARE(log.containing("dropped").size(), 1);
        QCOMPARE(senders.pending(), 256);
    }
};

class TestLastResort : public QObject {
    Q_OBJECT
private slots:
    void anErrorInAHandlerIsShownAndTheConsoleGoesOn()
    {
        // main creates a ConsoleApplication, so qApp can be cast to it.
        auto* app = static_cast<ConsoleApplication*>(qApp);
        QStringList shown;
        // The error display is replaced by a list, so the test can read what would have been
        // shown.
        app->showError = [&shown](const QString& message) { shown.append(message); };
        QPushButton button("GO");
        button.show();
        int clicks = 0;
        connect(&button, &QPushButton::clicked, this, [&clicks] {
            // Only the first click throws. The second shows the handler still runs after an error.
            if (++clicks == 1)
                throw std::runtime_error("the handler broke");
        });
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(shown, QStringList{"the handler broke"});
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(shown.size(), 1);
    }

    void anErrorInAPlayersReportHandlerLeavesThePlayerWhole()
    {
        auto* app = static_cast<ConsoleApplication*>(qApp);
        QStringList shown;
        app->showError = [&shown](const QString& message) { shown.append(message); };
        QList<TPlayState> states;
        {
            TFFPlayer player;
            player.OnState = [&states](TFFPlayer*, TPlayState state) {
                states.append(state);
                // Only the first psPlay state throws. Every later state report still reaches the
                // handler.
                if (state == psPlay && states.count(psPlay) == 1)
                    throw std::runtime_error("the state handler broke");
            };
            QVERIFY(player.Open(media("clip_vp9.webm"), nullptr, false));
            QTRY_COMPARE_WITH_TIMEOUT(states.count(psEnd), 1, 5000);
            QCOMPARE(shown, QStringList{"the state handler broke"});
            // Stopped and opened again as ever; destroyed at the end of the scope.
            player.Stop(true);
            // The player was stopped after the error and still reports psStop.
            QCOMPARE(states.last(), psStop);
            QVERIFY(player.Open(media("clip_vp9.webm"), nullptr, false));
            QTRY_COMPARE_WITH_TIMEOUT(states.count(psEnd), 2, 5000);
        }
        // Only the one error from the first play reached the display.
        QCOMPARE(shown.size(), 1);
    }
};

int main(int argc, char* argv[])
{
    ConsoleApplication app(argc, argv);
    TestAutomation automation;
    TestSenders senders;
    TestLastResort lastResort;
    // The three results are combined with OR, so any failing suite gives a non-zero exit. All
    // three run in the one application.
    return QTest::qExec(&automation, argc, argv) | QTest::qExec(&senders, argc, argv) |
           QTest::qExec(&lastResort, argc, argv);
}
#include "test_automation.moc"
