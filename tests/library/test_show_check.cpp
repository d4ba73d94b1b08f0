// The pre-show check: actions and maps read without running them, clip files opened and
// decoded at their start, middle and end, and "Check show" on a console.
#include "core/main_menu.h"
#include "library/show_check.h"
#include "library/show_check_dialog.h"
#include "media/test_media.h"
#include "support/modal_answers.h"
#include "support/show_console.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

class TestShowCheck : public QObject {
    Q_OBJECT

private slots:
    void actionsAndMaps()
    {
        ShowContents show;
        show.clips = {{12, "Show", "Intro", "/x/intro.mp4"}};
        show.stages = {"Main"};
        show.connections = {3};
        show.actions = {
            {1, "Good", "LOAD,A,12\r\nPLAY,A\r\n\r\nLOADSTAGE,Main,ON\r\nCONNSEND,3,GO\r\n"},
            {2, "Bad  ",
             "JUMP,A\nPLAY\nSETVOLUME,A\nSETVOLUME,A,3,4\nLOAD,B,99\nLOADSTAGE,Side,ON\n"
             "CONNSEND,4,GO\nLOAD,A,x"}};
        show.mapRows = {{"MIDI map", "Action", 1}, {"DMX map", "Action   ", 7}};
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

    void clipFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");       // the start of the reason; empty: no problem
        QTest::addColumn<qint64>("startPoint"); // microseconds
        QTest::newRow("H.264") << media("clip_h264.mp4") << "" << qint64(0);
        QTest::newRow("MPEG-2 transport stream") << media("clip_mpeg2.ts") << "" << qint64(0);
        QTest::newRow("ProRes") << media("clip_prores.mov") << "" << qint64(0);
        QTest::newRow("HAP") << media("halves_hap.mov") << "" << qint64(0);
        QTest::newRow("a still") << media("still.png") << "" << qint64(0);
        QTest::newRow("sound alone") << media("tone.wav") << "" << qint64(0);
        QTest::newRow("a name with accents") << media("Überraschung – è.mp4") << "" << qint64(0);
        QTest::newRow("missing") << media("gone.mp4") << "the file is missing" << qint64(0);
        QTest::newRow("not media") << media("random.mp4") << "it does not open" << qint64(0);
        QTest::newRow("its index lost")
            << media("truncated.mp4") << "it does not open" << qint64(0);
        QTest::newRow("cut in half") << "half"
                                     << "no picture" << qint64(0);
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
        if (file == "half") { // its index first, then half its pictures: it opens
            QFile whole(media("clip_6s_index_first.mp4"));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            file = dir.filePath("half.mp4");
            QFile half(file);
            QVERIFY(half.open(QIODevice::WriteOnly));
            half.write(whole.read(whole.size() / 2));
        }
        const auto found = checkClipFile(file, startPoint);
        if (why.isEmpty())
            QVERIFY2(!found, qPrintable(found.value_or(QString())));
        else
            QVERIFY2(found && found->startsWith(why), qPrintable(found.value_or("no problem")));
    }

    // From the menu, on a show with a clip whose file is gone and an action with a wrong line.
    void checkShowFromTheMenu()
    {
        Show show([](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'Opening', 'LOADSTAGE,Nowhere,ON'))");
        });
        QTemporaryDir dir;
        const QString copy = dir.filePath("soon gone.mp4");
        QVERIFY(QFile::copy(media("clip_h264.mp4"), copy));
        show.add({media("clip_vp9.webm"), copy});
        QVERIFY(QFile::remove(copy));
        QStringList shown;
        QString copied;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<ShowCheckDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* state = dialog->findChild<QLabel*>("lblCheckState");
            QTRY_COMPARE_WITH_TIMEOUT(state->text(), QString("2 problems found"), 10000);
            for (const ShowProblem& p : dialog->problems())
                shown.append(p.what + " | " + p.why);
            copied = dialog->text();
            dialog->findChild<QPushButton*>("btnCancelCheck")->click();
        });
        show.main->mainMenu()->action("Library/Check show")->trigger();
        QCOMPARE(shown, (QStringList{"action | there is no stage \"Nowhere\"",
                                     "clip | the file is missing"}));
        QVERIFY(copied.startsWith("What\tWhere\tWhy\n"));
        QVERIFY(copied.contains("soon gone.mp4"));

        // While a clip plays the operator is asked first; "No" checks nothing.
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(1, clip, true);
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        ModalAnswers answers;
        answers.button("No");
        show.main->mainMenu()->action("Library/Check show")->trigger();
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY(answers.seen.first().startsWith("A clip is playing."));
    }
};

QTEST_MAIN(TestShowCheck)
#include "test_show_check.moc"
