// The pre-show check: actions and maps read without running them, clip files opened and
// decoded at their start, middle and end, and "Check show" on a console.
#include "automation/network_fixtures.h"
#include "core/main_menu.h"
#include "library/show_check.h"
#include "library/show_check_dialog.h"
#include "media/test_media.h"
#include "stage/display_screens.h"
#include "support/modal_answers.h"
#include "support/show_console.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace {
// A desktop of these screens.
PlatformServices screens(const QList<QRect>& places)
{
    // Reports a fixed list of monitors and refuses every mode change, so the check sees exactly
    // the screens given.
    struct FixedScreens : DisplayScreens {
        QList<Monitor> list;
        QList<Monitor> monitors() const override { return list; }
        bool canChangeMode() const override { return false; }
        QString changeMode(const QString&, int, int) override { return "no"; }
    };
    auto fixed = std::make_unique<FixedScreens>();
    // The fourth field is true only for the first rectangle, the only time the list is still
    // empty.
    for (const QRect& place : places)
        fixed->list.append(
            {"", place.width(), place.height(), fixed->list.isEmpty(), place.topLeft()});
    PlatformServices services;
    services.screens = std::move(fixed);
    return services;
}
} // namespace

class TestShowCheck : public QObject {
    Q_OBJECT

private slots:
    // Describes a show in memory, with no console, and reads its actions and maps without running
    // them.
    void actionsAndMaps()
    {
        ShowContents show;
        show.clips = {{12, "Show", "Intro", "/x/intro.mp4"}};
        show.stages = {"Main"};
        show.connections = {{"Desk", {3}}};
        // Good uses CRLF line ends and a blank line and gives no problem; each line of Bad gives
        // one problem, numbered from 1.
        show.actions = {
            {1, "Good", "LOAD,A,12\r\nPLAY,A\r\n\r\nLOADSTAGE,Main,ON\r\nCONNSEND,3,GO\r\n"},
            {2, "Bad  ",
             "JUMP,A\nPLAY\nSETVOLUME,A\nSETVOLUME,A,3,4\nLOAD,B,99\nLOADSTAGE,Side,ON\n"
             "CONNSEND,4,GO\nLOAD,A,x"}};
        // The map on action 1 is valid. The DMX row names action 7, which the show lacks; its
        // padded name "Action   " is reported trimmed.
        show.mapRows = {{"MIDI map", "Action", 1}, {"DMX map", "Action   ", 7}};
        // Problems come out with the actions' lines first, in line order, and then the maps.
        const QList<ShowProblem> problems = checkScriptsAndMaps(show);
        QStringList seen;
        for (const ShowProblem& p : problems)
            seen.append(p.what + " | " + p.where + " | " + p.why);
        QCOMPARE(seen,
                 (QStringList{
                     "action | Bad, line 1: JUMP,A | \"JUMP\" is no word of the script language",
                     "action | Bad, line 2: PLAY | \"PLAY\" is no word of the script language",
                     "action | Bad, line 3: SETVOLUME,A | SETVOLUME takes 2 arguments, the line "
                     "gives 1",
                     "action | Bad, line 4: SETVOLUME,A,3,4 | SETVOLUME takes 2 arguments, the "
                     "line gives 3",
                     "action | Bad, line 5: LOAD,B,99 | there is no clip 99",
                     "action | Bad, line 6: LOADSTAGE,Side,ON | there is no stage \"Side\"",
                     "action | Bad, line 7: CONNSEND,4,GO | there is no connection 4",
                     "action | Bad, line 8: LOAD,A,x | there is no clip x",
                     "DMX map | Action | its action 7 is not in the show"}));
    }

    // On a desktop of a 1920 x 1080 screen with a 1280 x 720 one at its right.
    void stageWindows_data()
    {
        // The desktop spans x 0 to 3199. The first screen is 1080 high; the second, starting at x
        // 1920, is 720 high.
        QTest::addColumn<QRect>("place");
        QTest::addColumn<QString>("why"); // empty: on the screens
        QTest::newRow("on one screen") << QRect(100, 40, 1000, 700) << "";
        // This 400 × 720 window spans x 1800 to 2199 and y 0 to 719, so each part lies on one of
        // the two screens.
        QTest::newRow("across both") << QRect(1800, 0, 400, 720) << "";
        QTest::newRow("both whole") << QRect(0, 0, 3200, 720) << "";
        // One row more in height (721) puts the part right of x 1920 below the 720-high screen.
        QTest::newRow("below the smaller one")
            << QRect(1800, 0, 400, 721)
            << "400×721 at 1800,0 reaches beyond the screens (1920×1080 at 0,0, 1280×720 at "
               "1920,0)";
        QTest::newRow("left of the desktop")
            << QRect(-1, 0, 10, 10) << "10×10 at -1,0 reaches beyond the screens";
        // A window wholly off the desktop gets a different message from one that only overlaps its
        // edge.
        QTest::newRow("on none") << QRect(-2000, 0, 100, 100)
                                 << "100×100 at -2000,0 is on none of the screens";
        // A window with no area is reported as no problem, wherever it is.
        QTest::newRow("no size") << QRect(5000, 0, 0, 0) << "";
    }
    void stageWindows()
    {
        QFETCH(QRect, place);
        QFETCH(QString, why);
        ShowContents show;
        show.screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)};
        show.stageWindows = {{"Main", "layer A", place}};
        const QList<ShowProblem> found = checkStageWindows(show);
        if (why.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(found.value(0).why));
            return;
        }
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().where, QString("Main: layer A"));
        // Only the start of the reason is compared, because some messages go on to list the
        // screens.
        QVERIFY2(found.first().why.startsWith(why), qPrintable(found.first().why));
    }

    // A sound output whose device is not present is named with its device.
    void soundOutputs()
    {
        ShowContents show;
        QVERIFY(checkSoundOutputs(show).isEmpty());
        show.missingSoundDevices = {{"Player B", "USB Audio"}, {"Pre-listen", "Phones"}};
        const QList<ShowProblem> found = checkSoundOutputs(show);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0),
                 (ShowProblem{"sound output", "Player B",
                              "the device \"USB Audio\" is not present: it plays to the default "
                              "device"}));
        QCOMPARE(found.at(1).where, QString("Pre-listen"));
    }

    void clipFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");       // the start of the reason; empty: no problem
        // A start point of 3600000000 microseconds is one hour, reported as 01:00:00.
        QTest::addColumn<qint64>("startPoint"); // microseconds
        QTest::newRow("H.264") << media("clip_h264.mp4") << "" << qint64(0);
        QTest::newRow("MPEG-2 transport stream") << media("clip_mpeg2.ts") << "" << qint64(0);
        QTest::newRow("ProRes") << media("clip_prores.mov") << "" << qint64(0);
        QTest::newRow("HAP") << media("halves_hap.mov") << "" << qint64(0);
        QTest::newRow("a still") << media("still.png") << "" << qint64(0);
        QTest::newRow("a still of one picture's length") << media("still.jpg") << "" << qint64(0);
        QTest::newRow("sound alone") << media("tone.wav") << "" << qint64(0);
        QTest::newRow("a name with accents") << media("Überraschung – è.mp4") << "" << qint64(0);
        QTest::newRow("missing") << media("gone.mp4") << "the file is missing" << qint64(0);
        QTest::newRow("not media") << media("random.mp4") << "it does not open" << qint64(0);
        QTest::newRow("its index lost")
            << media("truncated.mp4") << "it does not open" << qint64(0);
        // "part N" rows are made in the test from N percent of a file whose index comes first. The
        // 50 percent row leaves the last digit of the time open.
        QTest::newRow("cut in half")
            << "part 50"
            << "the file ends early: no picture after 00:00:0" << qint64(0);
        QTest::newRow("its last second cut off")
            << "part 90"
            << "the file ends early: no picture after 00:00:05" << qint64(0);
        QTest::newRow("a start point") << media("clip_h264.mp4") << "" << qint64(1500000);
        QTest::newRow("a start point after its end")
            << media("clip_h264.mp4") << "its start point 01:00:00" << qint64(3600000000);
    }
    void clipFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, why);
        QFETCH(qint64, startPoint);
        QTemporaryDir dir;
        // With the index at the front, a cut copy still opens, so the failure is its early end. By
        // contrast, truncated.mp4, which lost its index, does not open at all.
        if (file.startsWith("part ")) { // its index first, then part of it: it opens
            QFile whole(media("clip_6s_index_first.mp4"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            // The copy's size is the whole size times N over 100; a 1000-byte file cut at 50 keeps
            // 500 bytes.
            const qint64 size = whole.size() * file.mid(5).toInt() / 100;
            file = dir.filePath("part.mp4");
            QFile part(file);
            QVERIFY(part.open(QIODevice::WriteOnly));
            part.write(whole.read(size));
        }
        // An empty optional means no problem; otherwise it holds the reason, which must start with
        // the expected text.
        const auto found = checkClipFile(file, startPoint);
        if (why.isEmpty())
            QVERIFY2(!found, qPrintable(found.value_or(QString())));
        else
            QVERIFY2(found && found->startsWith(why), qPrintable(found.value_or("no problem")));
    }

    // From the menu, on a show with a clip whose file is gone and an action with a wrong line.
    void checkShowFromTheMenu()
    {
        // "Wall": its layer A reaches below the second screen; its background (hidden) and its
        // layer B (in one-player mode, where layer A is) lie far off the screens, unshown.
        // Connections: a TCP listener, and a port where nothing listens for TCP and for UDP.
        Listener listener;
        // The server listens on a free local port, then closes when probe is destroyed, so nothing
        // listens on that port afterwards.
        const quint16 dead = [] {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            return probe.serverPort();
        }();
        Show show(
            [&](const ShowFixture& fixture) {
                insertConnection(fixture, 1, 0, "127.0.0.1", listener.port());
                insertConnection(fixture, 2, 0, "127.0.0.1", dead);
                insertConnection(fixture, 3, 1, "127.0.0.1", dead);
                fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                                values (1, 'Opening', 'LOADSTAGE,Nowhere,ON'))");
                fixture.insertStage({"Wall", 2,    9000, 9000, 0, 0,     0,     0,   1,
                                     0,      1800, 400,  1000, 0, -3000, -3000, 500, 500,
                                     0,      1,    0,    1,    0, 0,     0,     0});
            },
            screens({QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 720)}));
        // The copied clip is added and then removed, giving the show a clip whose file is gone.
        // clip_vp9.webm stays present.
        QTemporaryDir dir;
        const QString copy = dir.filePath("soon gone.mp4");
        QVERIFY(QFile::copy(media("clip_h264.mp4"), copy));
        show.add({media("clip_vp9.webm"), copy});
        QVERIFY(QFile::remove(copy));
        const auto deadAt = [dead](const char* text) {
            return QString(text).arg(QStringLiteral("127.0.0.1:%1").arg(dead));
        };
        QStringList shown;
        QString copied;
        bool ended = false;
        // trigger does not return while the modal dialog is open, so this timer runs inside the
        // dialog's loop. It waits up to 15 s for the state label to end in "found", copies the
        // problems and the text, then cancels.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ShowCheckDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* state = dialog->findChild<QLabel*>("lblCheckState");
            ended = QTest::qWaitFor([&] { return state->text().endsWith("found"); }, 15000);
            for (const ShowProblem& p : dialog->problems())
                shown.append(p.what + " | " + p.why);
            copied = dialog->text();
            dialog->findChild<QPushButton*>("btnCancelCheck")->click();
        });
        show.main->mainMenu()->action("Library/Check show")->trigger();
        QVERIFY2(ended, "the check did not end");
        // Problems are listed by kind: action, stage, connections, then clip.
        QCOMPARE(shown, (QStringList{"action | there is no stage \"Nowhere\"",
                                     "stage | 400×1000 at 1800,0 reaches beyond the screens "
                                     "(1920×1080 at 0,0, 1280×720 at 1920,0)",
                                     deadAt("connection | %1: Connection refused"),
                                     deadAt("connection | %1 refused the datagram: nothing "
                                            "listens there."),
                                     "clip | the file is missing"}));
        // The listener getting one message shows the TCP connection was really made.
        QCOMPARE(listener.received.size(), 1); // tried for real
        // The copied text is tab-separated and starts with a header row.
        QVERIFY(copied.startsWith("What\tWhere\tWhy\n"));
        QVERIFY(copied.contains("soon gone.mp4"));

        // While a clip plays the operator is asked first; "No" checks nothing.
        const int clip = show.add(media("clip_6s.mp4"));
        // The console loads and plays the clip; the test waits until the label pausedA reads
        // PLAYING.
        show.load(1, clip, true);
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        ModalAnswers answers;
        answers.button("No");
        show.main->mainMenu()->action("Library/Check show")->trigger();
        // Only the question is seen: after "No" the check dialog does not open.
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().startsWith("A clip is playing."));
    }
};

QTEST_MAIN(TestShowCheck)
#include "test_show_check.moc"
