/*
 * Checks how stages place the console's output windows: the background window and the windows of
 * layers A and B. Stages seeds the fixture, starts the console, and looks up those windows and the
 * stage grid by object name. Most tests first press STAGE ACTIVE (btnScreen1), which puts the
 * stage first in order on air; TAKE then applies the grid's selected stage only while one is on
 * air. The tests also cover how stage rows in the database are added, deleted, reordered and saved
 * to a clip, and how a clip's stored stage is taken.
 */
#include "core/console_stage.h"
#include "core/main_menu.h"
#include "stage/output_window.h"
#include "stage/stage_mask.h"
#include "support/modal_answers.h"
#include "support/started_console.h"
#include "ui/dataset_grid.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

namespace {
// Two stages: "Side" first (a second screen at 1920,0) and "Main".
void seedStages(const ShowFixture& fixture)
{
    // The values match the geometry checked in stageActivePlacesEveryWindow: a 1280x720 screen at
    // 1920,0; layer A 20 right and 20 down, sized 400x300, so it lands at 1940,20; layer B 500
    // right and 300 down, sized 320x180, so at 2420,300. Colours are packed blue-green-red, so 255
    // is red, 65280 green and 16711680 blue.
    fixture.insertStage({"Side", 0,   1280, 720, 1920, 0,        255, 0, 0, 20, 20, 400, 300,
                         65280,  300, 500,  320, 180,  16711680, 1,   2, 0, 3,  3,  5,   0});
}

struct Stages : StartedConsole {
    Stages()
        : StartedConsole(seedStages)
    {
    }
    // The cast assumes the named window is an OutputWindow; the names used here are playout0,
    // playout and playoutB.
    OutputWindow* window(const char* name) const
    {
        return static_cast<OutputWindow*>(console->window(name));
    }
    // Moving the grid's current row changes which stage TAKE and the Stage menu actions work on:
    // row 0 is Side and row 1 is Main.
    void selectStage(int row)
    {
        auto* grid = child<DatasetGrid>("sceltalayout");
        grid->setCurrentIndex(grid->model()->index(row, 0));
    }
    void exec(const QString& sql) const { fixture.exec(sql); }
};
} // namespace

class TestStage : public QObject {
    Q_OBJECT
private slots:
    // Each regular polygon is centred in the size and inscribed in a circle whose radius is half
    // the shorter side, with its first vertex at the top. For the 400x200 diamond the radius is
    // 100 around 200,100. For the 200x200 triangle the lower vertices sit at 100 ± 100·cos 30° ≈
    // 13 and 187, at y = 100 + 50 = 150.
    void polygonVertices_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("sides");
        QTest::addColumn<QPolygon>("vertices");
        QTest::newRow("diamond") << QSize(400, 200) << 4
                                 << QPolygon({{200, 0}, {100, 100}, {200, 200}, {300, 100}});
        QTest::newRow("triangle") << QSize(200, 200) << 3
                                  << QPolygon({{100, 0}, {13, 150}, {187, 150}});
    }
    void polygonVertices()
    {
        QFETCH(QSize, size);
        QFETCH(int, sides);
        QFETCH(QPolygon, vertices);
        QCOMPARE(polygonMask(size, sides), vertices);
    }

    // Side counts out of range are clamped, not rejected: 0 gives a single point and 500 is capped
    // at MaxPolygonSides. For maskRegion, 0 leaves the full rectangle, 1 cuts the corners and 2
    // keeps only the ellipse.
    void sideCountsAreKeptInTheTable()
    {
        QCOMPARE(polygonMask({100, 100}, 0).size(), 1);
        QCOMPARE(polygonMask({100, 100}, 500).size(), MaxPolygonSides);
        QVERIFY(maskRegion({200, 100}, 2, 0).contains(QPoint(100, 50)));
        QVERIFY(!maskRegion({200, 100}, 2, 0).contains(QPoint(2, 2))); // outside the ellipse
        QVERIFY(maskRegion({200, 100}, 0, 0).contains(QPoint(2, 2)));
        QVERIFY(!maskRegion({200, 100}, 1, 0).contains(QPoint(1, 1))); // a rounded corner
    }

    // Each layer is placed at the screen origin plus its offset. Whether a layer is seen follows
    // setHoldsPicture, while its mask stays in place across empty spells.
    void stageActivePlacesEveryWindow()
    {
        Stages stages;
        auto* active = stages.child<QPushButton>("btnScreen1");
        active->click();
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("Side"));
        OutputWindow* background = stages.window("playout0");
        OutputWindow* a = stages.window("playout");
        OutputWindow* b = stages.window("playoutB");
        QCOMPARE(background->geometry(), QRect(1920, 0, 1280, 720));
        QCOMPARE(a->geometry(), QRect(1940, 20, 400, 300));
        QCOMPARE(b->geometry(), QRect(2420, 300, 320, 180));
        QCOMPARE(background->colour(), QColor(255, 0, 0)); // 0x0000FF is red
        QCOMPARE(a->colour(), QColor(0, 255, 0));
        QCOMPARE(b->colour(), QColor(0, 0, 255));
        QVERIFY(background->isVisible() && a->onStage() && b->onStage());
        // An empty channel hides nothing: its layer shows once it holds a picture.
        // They are on the screen already, cut to nothing, ready to show without delay.
        QVERIFY(!a->isSeen() && !b->isSeen());
        QVERIFY(a->isVisible() && b->isVisible());
        a->setHoldsPicture(true);
        QVERIFY(a->isSeen() && !b->isSeen());
        b->setHoldsPicture(true);
        QVERIFY(b->isSeen());
        QVERIFY(!a->mask().contains(QPoint(1, 1))); // circular
        QVERIFY(a->mask().contains(QPoint(200, 150)));
        QCOMPARE(b->mask(), QRegion(polygonMask({320, 180}, 5), Qt::WindingFill));
        b->setHoldsPicture(false); // empty again: off the screen, the mask kept
        QVERIFY(!b->isSeen() && !b->isVisible());
        b->setHoldsPicture(true);
        QCOMPARE(b->mask(), QRegion(polygonMask({320, 180}, 5), Qt::WindingFill));

        active->click(); // released: the windows go, and no stage is named on air
        QVERIFY(!background->isVisible() && !a->isVisible() && !b->isVisible());
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("NO ACTIVE"));
        active->click();
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("Side"));
    }

    // With the B tick cleared, TAKE of Main resizes only layer A, to Main's full 1920x1080 screen,
    // and B keeps Side's rectangle.
    void anUntickedLayerStaysWhereItWas()
    {
        Stages stages;
        stages.child<QPushButton>("btnScreen1")->click();
        const QRect before = stages.window("playoutB")->geometry();
        stages.child<QAbstractButton>("chkChangeLayerB")->setChecked(false);
        stages.selectStage(1); // Main
        stages.child<QPushButton>("btnStageTake")->click();
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("Main"));
        QCOMPARE(stages.window("playout")->geometry(), QRect(0, 0, 1920, 1080));
        QCOMPARE(stages.window("playoutB")->geometry(), before);
        // Released, no stage is up: none is named.
        stages.child<QPushButton>("btnScreen1")->click();
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("NO ACTIVE"));
    }

    // With no stage on air, TAKE neither names a stage nor shows a window.
    void takeWorksOnlyOnAir()
    {
        Stages stages;
        stages.selectStage(1);
        stages.child<QPushButton>("btnStageTake")->click();
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("NO ACTIVE"));
        QVERIFY(!stages.window("playout")->isVisible());
    }

    // TAKE redraws a pattern by clicking the checked pattern button again, so the spy counts the
    // operator's click plus one redraw. When OFF is checked, no button is clicked.
    void takeRedrawsAShowingPattern()
    {
        Stages stages;
        stages.child<QPushButton>("btnScreen1")->click();
        auto* grid = stages.child<QPushButton>("btnGrid");
        QSignalSpy redrawn(grid, &QAbstractButton::clicked);
        stages.child<QPushButton>("btnPatternOff")->click(); // no pattern: nothing to redraw
        stages.child<QPushButton>("btnStageTake")->click();
        QCOMPARE(redrawn.size(), 0);
        grid->click();
        stages.selectStage(1);
        stages.child<QPushButton>("btnStageTake")->click();
        QCOMPARE(redrawn.size(), 2); // the operator's click and the redraw
        QVERIFY(grid->isChecked());
    }

    // ModalAnswers supplies the text for the name prompt and the button for the message box. A
    // name that is already taken is refused, and the table keeps its two rows.
    void addingAStage()
    {
        Stages stages;
        ModalAnswers answers;
        answers.text("Main"); // stored padded, typed without the blanks
        answers.button("OK");
        stages.main->mainMenu()->action("Stage/Add a Stage")->trigger();
        QCOMPARE(answers.seen, QStringList({"Make a new stage", "The stage already exits."}));
        QCOMPARE(stages.fixture.scalar(R"(select count(*) from "layout")").toInt(), 2);

        answers.text("Encore");
        stages.main->mainMenu()->action("Stage/Add a Stage")->trigger();
        const auto column = [&](const char* name) {
            return stages.fixture.scalar(
                QStringLiteral(R"(select "%1" from "layout" where "nome" = 'Encore')").arg(name));
        };
        // The current stage (the first, "Side", at start) gives the size.
        QCOMPARE(column("sx").toInt(), 1280);
        // The layers are set to half the current stage's screen: 1280/2 = 640 wide and 720/2 = 360
        // high.
        QCOMPARE(column("awidth").toInt(), 640);
        QCOMPARE(column("bheigth").toInt(), 360);
        QCOMPARE(column("atop").toInt(), 20);
        QCOMPARE(column("btop").toInt(), 5);
        QCOMPARE(column("alati").toInt(), 3);
        QCOMPARE(column("battivo").toInt(), 1);
        QCOMPARE(column("ordine").toInt(), 2);
        QVERIFY(column("fullscreen").isNull());
        QCOMPARE(stages.main->database().layoutdb1.count(), 3);
        QVERIFY(stages.main->levelMetersOn());
    }

    // The deleted row was the stage on air, yet the label and the window geometry stay as they
    // were; only currentStage moves on, to Main, whose screen is 1920 wide.
    void deletingAStageLeavesTheWindowsOnAir()
    {
        Stages stages;
        stages.child<QPushButton>("btnScreen1")->click(); // Side on air
        const QRect onAir = stages.window("playout")->geometry();
        ModalAnswers answers;
        answers.button("Yes");
        stages.main->mainMenu()->action("Stage/Delete Stage")->trigger();
        QCOMPARE(answers.seen, QStringList({"Do you want delete layout \"Side\" ?"}));
        QCOMPARE(stages.fixture.scalar(R"(select count(*) from "layout")").toInt(), 1);
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("Side"));
        QCOMPARE(stages.window("playout")->geometry(), onAir);
        QCOMPARE(stages.main->currentStage.sx, 1920); // the first remaining stage

        // With a single stage left, the delete is refused with a message, so the table never
        // becomes empty.
        answers.button("OK");
        stages.main->mainMenu()->action("Stage/Delete Stage")->trigger();
        QCOMPARE(answers.seen.last(), QString("One layout must be exist"));
    }

    void movingStages()
    {
        Stages stages;
        // Move up on the first row does nothing. Move down swaps the first two rows, and the
        // current record follows Side to its new place.
        stages.child<QPushButton>("btnLayoutMoveUp")->click(); // the first: nothing
        QCOMPARE(stages.main->database().layoutdb1.textAt(0, "nome"), QString("Side"));
        stages.child<QPushButton>("btnLayoutMoveDown")->click();
        QCOMPARE(stages.main->database().layoutdb1.textAt(0, "nome"), QString("Main"));
        QCOMPARE(stages.main->database().layoutdb1.text("nome"), QString("Side")); // still on it
    }

    void saveToActiveClipAndAClipsOwnStage()
    {
        Stages stages;
        stages.exec(R"(insert into "liste" values ('Show', 1))");
        stages.exec(
            R"(insert into "playlist" ("codice", "titolo", "lista", "ordine") values (7, 'Intro', 'Show', 1))");
        // The clip must be loaded into the console's elements before Save can find the playlist
        // row that codiceB names.
        stages.main->AggiornaElementi(7, "Show", "", 1, 1);
        stages.main->state().codiceB = 7; // the clip loaded in Player B, the selected channel
        stages.selectStage(1);            // Main
        stages.child<QAbstractButton>("chkChangeLayerA")->setChecked(false);
        // Save writes the selected stage's name and the three change ticks into the clip's
        // playlist row, then shows savedB briefly; the row's names are padded, so the test trims
        // them.
        stages.child<QPushButton>("btnStageSave")->click();
        const auto column = [&](const char* name) {
            return stages.fixture.scalar(
                QStringLiteral(R"(select "%1" from "playlist" where "codice" = 7)").arg(name));
        };
        QCOMPARE(column("nomelayout").toString().trimmed(), QString("Main"));
        QCOMPARE(column("changeA").toInt(), 0);
        QCOMPARE(column("changeB").toInt(), 1);
        QCOMPARE(column("changeBG").toInt(), 1);
        QCOMPARE(column("monitor").toInt(), 1);
        QVERIFY(stages.child<QLabel>("savedB")->isVisibleTo(stages.main));
        QTRY_VERIFY_WITH_TIMEOUT(!stages.child<QLabel>("savedB")->isVisibleTo(stages.main), 4000);

        // The clip starts on channel 2 while Side is on air: its stage is taken.
        stages.child<QAbstractButton>("chkChangeLayerA")->setChecked(true);
        stages.selectStage(0);
        stages.child<QPushButton>("btnScreen1")->click();
        // applyClipStage reads these per-channel settings. FNomeLayout chooses the stage to take,
        // and each change flag sets its tick, so FChangeB = 0 unticks B and leaves its rectangle
        // in place.
        ClipSettings& clip = stages.main->state().clipSettings[2];
        clip.FMonitor = 1;
        clip.FNomeLayout = "Main";
        clip.FChangeA = 1;
        clip.FChangeB = 0;
        clip.FChangeBG = 1;
        const QRect layerB = stages.window("playoutB")->geometry();
        stages.main->stage().applyClipStage(2);
        QCOMPARE(stages.child<QLabel>("stageOnAir")->text(), QString("Main"));
        QVERIFY(!stages.child<QAbstractButton>("chkChangeLayerB")->isChecked());
        QCOMPARE(stages.window("playout")->geometry(), QRect(0, 0, 1920, 1080));
        QCOMPARE(stages.window("playoutB")->geometry(), layerB);
    }

    void fadeGaugesOfTheChangedLayers()
    {
        Stages stages;
        stages.child<QCheckBox>("mixAudioB")->setChecked(false);
        stages.child<QAbstractButton>("chkChangeLayerA")->setChecked(false);
        stages.child<QPushButton>("btnScreen1")->click();
        // The fade gauges read 255 only for layers the take changes; the audio gauge for B stays
        // at 0 while mixAudioB is unticked.
        QCOMPARE(stages.child<QProgressBar>("faderA")->value(), 0); // layer A not changed
        QCOMPARE(stages.child<QProgressBar>("faderB")->value(), 255);
        QCOMPARE(stages.child<QProgressBar>("faderAudioB")->value(), 0); // AUDIO unticked

        // "RESET FADE SLIDERS": the changed layer's opacity slider goes to 255.
        stages.exec(R"(update "layout" set "restart" = 1 where "nome" = 'Main')");
        // AggiornaElementi reloads the stage rows so that TAKE sees the new restart value.
        stages.main->AggiornaElementi(-1, "", "Main", 1, 1);
        stages.child<QPushButton>("btnStageTake")->click();
        // The reset raises only the slider of a layer the take changes; A stays unticked from
        // earlier in this test, so AlphaTrack1 stays at 0.
        QCOMPARE(stages.child<QSlider>("AlphaTrack2")->value(), 255);
        QCOMPARE(stages.child<QSlider>("AlphaTrack1")->value(), 0);
    }

    void aHiddenBackgroundAndOnePlayerMode()
    {
        Stages stages;
        // With these two columns set to 1, the background window stays hidden, and B takes A's
        // geometry, colour and mask, so the two layers coincide.
        stages.exec(R"(update "layout" set "schermo" = 1, "fullscreen" = 1 where "nome" = 'Side')");
        stages.main->AggiornaElementi(-1, "", "Side", 1, 1);
        stages.child<QPushButton>("btnScreen1")->click();
        OutputWindow* a = stages.window("playout");
        OutputWindow* b = stages.window("playoutB");
        QVERIFY(!stages.window("playout0")->isVisible());
        QCOMPARE(b->geometry(), a->geometry());
        QCOMPARE(b->colour(), a->colour());
        QCOMPARE(b->stageMask(), a->stageMask());
    }
};

QTEST_MAIN(TestStage)
#include "test_stage.moc"
