// The two channels on a started console: real players on generated media, the real show
// database, the output windows of the console.
#include "channels/channel_mixer.h"
#include "channels/channel_panel.h"
#include "channels/position_bar.h"
#include "core/main_menu.h"
#include "engine/playout_engine.h"
#include "engine/video_filter_text.h"
#include "media/ff_player.h"
#include "media/numbered_frames.h"
#include "media/test_media.h"
#include "shared/media_time.h"
#include "shared/player_wait.h"
#include "stage/output_window.h"
#include "stage/video_surface.h"
#include "support/layer_paints.h"
#include "support/log_capture.h"
#include "support/modal_answers.h"
#include "support/show_console.h"
#include "ui/dataset_grid.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Default-built settings. Each filter row starts from these and changes only the fields it is
// about, so earlier rows cannot leak into later ones.
ClipSettings neutral()
{
    return ClipSettings{};
}
} // namespace

// Registers ClipSettings with Qt's meta-type system so it can be a QTest data column.
Q_DECLARE_METATYPE(ClipSettings)

class TestChannels : public QObject {
    Q_OBJECT
private slots:
    // German formats decimals with ",", so any locale-dependent number in a filter text would show
    // as "0,00" and fail the comparisons.
    void initTestCase()
    {
        // Numbers in filter texts use "." whatever the operator's language.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Each row gives settings and the exact filter text, whose sections must appear in a fixed
    // order. The neutral hue section always leads; each enabled feature then appends its own
    // section.
    void filterText_data()
    {
        QTest::addColumn<ClipSettings>("clip");
        QTest::addColumn<QString>("text");
        ClipSettings clip = neutral();
        QTest::newRow("neutral") << clip << "hue=b=0.00:s=1.00:H=0.00";
        clip.FRuota = 0;
        QTest::newRow("ruota 0") << clip << "hue=b=0.00:s=1.00:H=0.00,transpose=dir=0";
        clip = neutral();
        clip.FCrop = 1;
        clip.FCropX = 10;
        clip.FCropY = 20;
        clip.FCropW = 330;
        clip.FCropH = 260;
        clip.FBrightness = -0.25;
        // Crop width and height are the far edges minus the offsets: 330 − 10 = 320 and 260 − 20 =
        // 240.
        QTest::newRow("crop edges")
            << clip << "hue=b=-0.25:s=1.00:H=0.00,crop=w=320:h=240:x=10:y=20";
        clip = neutral();
        clip.FPerspective = 1;
        clip.Fx1 = 320;
        clip.Fy2 = 240;
        clip.Fx3 = 320;
        clip.Fy3 = 240;
        clip.FBlur = 1;
        clip.FCroma = 2;
        clip.FCromaLR = 5;
        // The eight perspective figures are the corner coordinates in the order x0..y3. Unset
        // corners are 0, so only x1, y2, x3 and y3 appear non-zero. FCromaLR and FCroma become
        // boxblur's lr and lp.
        QTest::newRow("perspective, blur")
            << clip
            << "hue=b=0.00:s=1.00:H=0.00,perspective=0:0:320:0:0:240:320:240:sense=1,"
               "boxblur=lr=5:lp=2";
        clip = neutral();
        clip.FColor = 1;
        clip.Frs = 0.1;
        clip.Fbh = -0.5;
        clip.FRotation = 1;
        clip.FAngle = 0.5;
        clip.FRuota = 1;
        clip.FFiltro = ",hflip";
        // FFiltro is appended verbatim after transpose, its leading comma included. An angle of
        // 0.5 becomes rotate=0.50*PI*t.
        QTest::newRow("everything in order")
            << clip
            << "hue=b=0.00:s=1.00:H=0.00,colorbalance=rs=0.10:gs=0.00:bs=0.00:rm=0.00:gm=0.00:"
               "bm=0.00:rh=0.00:gh=0.00:bh=-0.50,rotate=0.50*PI*t:bilinear=0,transpose=dir=1,"
               "hflip";
    }

    void filterText()
    {
        QFETCH(ClipSettings, clip);
        QFETCH(QString, text);
        QCOMPARE(videoFilterText(clip), text);
    }

    // Times are in microseconds. Mode 1 counts down the remaining time and mode 2 shows elapsed
    // time. The colour follows the remaining time in both modes: white far off, #ff8042 under 30
    // s, #ff0000 under 10 s. For example, 40 000 000 − 30 100 000 = 9 900 000 µs is red even in
    // elapsed mode.
    void countdownAndPositionBar_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<qint64>("pts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");
        QTest::newRow("remaining, far") << 1 << 100000000LL << 10000000LL << "00:01:30.000"
                                        << "#ffffff";
        QTest::newRow("remaining 29.9 s") << 1 << 40000000LL << 10100000LL << "00:00:29.900"
                                          << "#ff8042";
        QTest::newRow("remaining 9.9 s") << 1 << 40000000LL << 30100000LL << "00:00:09.900"
                                         << "#ff0000";
        QTest::newRow("elapsed, near the end") << 2 << 40000000LL << 30100000LL << "00:00:30.100"
                                               << "#ff0000";
        // With no duration the countdown falls back to the elapsed time, in white.
        QTest::newRow("no length: elapsed in white") << 1 << 0LL << 3000000LL << "00:00:03.000"
                                                     << "#ffffff";
    }

    void countdownAndPositionBar()
    {
        QFETCH(int, mode);
        QFETCH(qint64, duration);
        QFETCH(qint64, pts);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        ChannelPanel panel(1);
        // A click on the countdown label switches mode 1 to mode 2.
        if (mode == 2)
            QTest::mouseClick(panel.findChild<QLabel*>("CountDownA"), Qt::LeftButton);
        QCOMPARE(panel.countdownMode(), mode);
        // With a range of 0..400 the expected thumb is 400·pts/duration: 400·10 000 000/100 000
        // 000 = 40. A zero duration expects 0, and that check skips the division.
        panel.positionBar()->setRange(0, 400);
        panel.showPosition(pts, duration);
        const QLabel* countdown = panel.findChild<QLabel*>("CountDownA");
        QCOMPARE(countdown->text(), text);
        QVERIFY2(countdown->styleSheet().contains(colour), qPrintable(countdown->styleSheet()));
        const int expected = duration > 0 ? int(400 * pts / duration) : 0;
        QCOMPARE(panel.positionBar()->value(), expected);
        QCOMPARE(panel.positionBar()->selectionEnd(), expected);
    }

    void draggingTheBarMovesOnlyTheSelection()
    {
        ChannelPanel panel(2);
        PositionBar* bar = panel.positionBar();
        bar->setRange(0, 100);
        // One tenth of the length on a 0..100 bar puts the thumb at 10.
        panel.showPosition(1000000, 10000000);
        QCOMPARE(bar->value(), 10);
        bar->setSliderDown(true); // the operator holds the thumb
        // While the thumb is held, showPosition leaves the value alone but still moves the
        // selection end: 5 000 000 / 10 000 000 of 100 = 50.
        panel.showPosition(5000000, 10000000);
        QCOMPARE(bar->value(), 10);
        QCOMPARE(bar->selectionEnd(), 50);
    }

    // The end status button of a loaded clip goes round the four; an empty channel has none.
    void endStatusButtonCycles()
    {
        // On an empty channel a click changes nothing: no text and no engine end status.
        Show show;
        auto* status = show.child<QPushButton>("status");
        status->click();
        QCOMPARE(status->text(), QString());
        QCOMPARE(show.main->engine().channel(1).endStatus, std::nullopt);
        const int clip = show.add(media("clip_6s.mp4"));
        // Writes the clip's row in the show database; later reads from "playlist" show this is
        // where clips are stored.
        show.set(clip, R"("status" = 'LOOP')");
        show.load(1, clip);
        QCOMPARE(status->text(), QString("LOOP")); // the clip's stored status
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            status->click();
            seen.append(status->text());
        }
        // Four clicks starting at LOOP pass through the other three statuses and return to the
        // stored one, and the engine follows the button.
        QCOMPARE(seen, QStringList({"LAST FRAME", "BLACK", "NEXT CLIP", "LOOP"}));
        QCOMPARE(show.main->engine().channel(1).endStatus, EndStatus::Loop);
    }

    void loadOpensTheClipPausedAtItsStartPoint()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        // Start point 2 000 000 µs on a six-second clip, so the paused player and the bar should
        // stand about a third of the way in.
        show.set(clip, R"("start" = 2000000, "status" = 'LOOP', "trxtime" = 4, "vflip" = 1)");
        show.load(1, clip);
        TFFPlayer* vA = show.player(1);
        QCOMPARE(vA->FileName(), media("clip_6s.mp4"));
        QCOMPARE(show.main->state().codiceA, clip);
        QCOMPARE(show.label("titolo"), QString("clip_6s"));
        QVERIFY(show.label("tipo").contains("mp4"));
        QCOMPARE(show.label("ris"), QString("160x120"));
        QCOMPARE(show.label("aratio"), QString("Original")); // "Load aspect ratio" is ticked
        QVERIFY(show.child<QPushButton>("btnOriginal")->isChecked());
        QCOMPARE(show.label("txtStartA"), QString("00:00:02.000"));
        QCOMPARE(show.child<QPushButton>("status")->text(), QString("LOOP"));
        QCOMPARE(show.panel(1)->transitionTime()->value(), 4);
        QVERIFY(vA->VerticalFlip());
        QVERIFY(show.child<QPushButton>("verticalFlipOn")->isChecked());
        QCOMPARE(vA->VideoFilters(), QString("hue=b=0.00:s=1.00:H=0.00"));
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        // The seek lands on a picture near the start point, so the position is checked within [1.9
        // s, 2.5 s) rather than exactly.
        QTRY_VERIFY(vA->CurrentPTS() >= 1900000);
        QVERIFY(vA->CurrentPTS() < 2500000);
        // The cued clip can be checked before it goes on air: its picture in the preview, the
        // time from the start point to the end in the countdown.
        QVERIFY(!show.child<QLabel>("splittedA")->pixmap().isNull());
        QCOMPARE(show.label("CountDownA"),
                 formatMediaTime(show.main->state().clipSettings[1].FDuration - vA->CurrentPTS()));
        // The thumb stands at a third of the bar.
        PositionBar* bar = show.panel(1)->positionBar();
        // One step of tolerance covers integer rounding of the thumb position.
        QVERIFY(std::abs(bar->value() - bar->maximum() / 3) <= 1);
        QCOMPARE(show.main->state().codiceB, -1); // Player B was not touched

        show.click("btnResume");
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        QTRY_VERIFY(vA->CurrentPTS() > 2300000);
        // The time format is zero-padded to a fixed width, so plain string order is also time
        // order.
        QVERIFY(show.label("CountDownA") < QString("00:00:04.000")); // remaining time
        // The preview shows the picture at its own size; "PREVIEW OFF" clears it.
        auto* preview = show.child<QLabel>("splittedA");
        QTRY_VERIFY(!preview->pixmap().isNull());
        QCOMPARE(preview->pixmap().size(), preview->size());
        show.click("previewAoff");
        QVERIFY(preview->pixmap().isNull());
        show.click("btnStopA");
        QCOMPARE(show.label("pausedA"), QString("STOPPED"));
        // STOP clears the channel: placeholder title, no clip code, no file in the player.
        QCOMPARE(show.label("titolo"), QString("Add a clip"));
        QCOMPARE(show.main->state().codiceA, -1);
        QVERIFY(vA->FileName().isEmpty());

        // Without "Load aspect ratio" the stream's own aspect shows, with two decimals.
        show.child<QCheckBox>("chkLoadAspectRatio")->setChecked(false);
        show.set(clip, R"("aspectratio" = '16:9')");
        show.load(1, clip);
        // The clip is 160x120, so the stream's own aspect is 160/120 ≈ 1.33.
        QCOMPARE(show.label("aratio"), QString("1.33"));
    }

    void refusedLoadsLeaveTheChannelAsItWas()
    {
        Show show;
        QTemporaryDir dir;
        const QString gone = dir.filePath("gone.mp4");
        QVERIFY(QFile::copy(media("clip_h264.mp4"), gone));
        // The second file is copied, added, then deleted, so the database names a file that no
        // longer exists.
        const QList<int> clips = show.add({media("clip_vp9.webm"), gone});
        QFile::remove(gone);
        show.load(2, clips[0]);
        QCOMPARE(show.main->state().codiceB, clips[0]);

        ModalAnswers answers;
        answers.button("OK");
        show.load(2, clips[1]);
        // The refusal names the missing path, and Player B keeps the clip it had: code, title and
        // file all unchanged.
        QCOMPARE(answers.seen, QStringList{"Media not linked.\n" + gone}); // which file
        QCOMPARE(show.main->state().codiceB, clips[0]);
        QCOMPARE(show.label("titoloB"), QString("clip_vp9"));
        QCOMPARE(show.player(2)->FileName(), media("clip_vp9.webm"));

        // Direct Draw needs the stage on air.
        show.main->mainMenu()->action("Options/Render video/Direct Draw")->trigger();
        answers.button("OK");
        show.load(2, clips[0]);
        QCOMPARE(answers.seen.last(), QString("Stage not active."));
        QCOMPARE(show.main->state().codiceB, clips[0]);
    }

    void theClipsStageIsLookedUp()
    {
        Show show;
        // Adds a second stage, Side, with order 2, after the fixture's own stage.
        show.fixture.exec(R"(insert into "layout" ("nome", "ordine") values ('Side', 2))");
        const QList<int> clips =
            show.add({media("clip_vp9.webm"), media("clip_mpeg4.avi"), media("clip_h264.mp4")});
        show.set(clips[0], R"("nomelayout" = 'Gone', "monitor" = 1)");
        show.set(clips[1], R"("nomelayout" = 'Gone', "monitor" = 0)");
        show.set(clips[2], R"("nomelayout" = 'Side', "monitor" = 0)");
        ModalAnswers answers;
        answers.button("OK");
        // Two loads name the missing stage Gone, one with monitor 1 and one with 0. Only one
        // message is seen, and the second clip still becomes Player A's.
        show.load(1, clips[0]);
        show.load(1, clips[1]);
        QCOMPARE(answers.seen, QStringList{"Stage Gone not found"});
        QCOMPARE(show.main->state().codiceA, clips[1]); // both loaded

        // A stage that exists is selected in the stage list, where "TAKE" finds it.
        auto* stages = show.child<DatasetGrid>("sceltalayout");
        QCOMPARE(stages->currentIndex().row(), 0);
        show.load(1, clips[2]);
        // A clip with an existing stage selects that stage's row in the list, and the layout
        // dataset's current record follows it.
        QCOMPARE(stages->currentIndex().row(), 1);
        QCOMPARE(show.main->database().layoutdb1.text("nome"), QString("Side"));
    }

    void filtersFollowLoadFiltersAndFilterOn()
    {
        Show show;
        const QList<int> clips = show.add({media("clip_vp9.webm"), media("clip_mpeg4.avi")});
        // The crop edges give 310 − 10 = 300 by 230 − 20 = 210. ruota 0 adds transpose=dir=0.
        // Brightness 0.5 shows as -5 on the b slider, matching the −10 factor seen in
        // colourBarsComeBackWhereTheyWereSet.
        show.set(clips[0], R"("crop" = 1, "cropx" = 10, "cropy" = 20, "cropw" = 310,
            "croph" = 230, "opacity" = 200, "ruota" = 0, "brightness" = 0.5)");
        show.load(1, clips[0]);
        const QString cropped = "hue=b=0.50:s=1.00:H=0.00,crop=w=300:h=210:x=10:y=20,"
                                "transpose=dir=0";
        QCOMPARE(show.player(1)->VideoFilters(), cropped);
        // Opacity 200 shows as 55 on the alpha slider, that is 255 − 200.
        QCOMPARE(show.panel(1)->alphaSlider()->value(), 55);
        QCOMPARE(show.child<QSlider>("b")->value(), -5);

        // With "Load filters" unticked, the next load keeps the previous graph and opacity, though
        // the new clip has neither.
        show.child<QCheckBox>("chkLoadFilters")->setChecked(false);
        show.load(1, clips[1]);
        QCOMPARE(show.main->state().codiceA, clips[1]);
        QCOMPARE(show.player(1)->VideoFilters(), cropped);
        QCOMPARE(show.main->state().clipSettings[1].FAlpha, 200);

        // With the channel's filter switched off, a load gives the player no graph at all.
        show.click("btnFilterAoff");
        show.load(1, clips[1]);
        QCOMPARE(show.player(1)->VideoFilters(), QString());

        // An extra filter text typed without its leading "," spoils the graph: the player
        // reports the failure; the channel keeps what loading set.
        show.click("btnFilterAon");
        show.child<QCheckBox>("chkLoadFilters")->setChecked(true);
        show.set(clips[1], R"("filtro" = 'hflip', "status" = 'BLACK')");
        show.load(1, clips[1]);
        // Stored without its leading comma, "hflip" is glued onto the hue section. The player
        // rejects the graph and reports it, but the clip code and the stored status still apply.
        QVERIFY(show.player(1)->VideoFilters().endsWith("H=0.00hflip"));
        QTRY_VERIFY(!show.player(1)->LastError().isEmpty());
        QCOMPARE(show.main->state().codiceA, clips[1]);
        QCOMPARE(show.child<QPushButton>("status")->text(), QString("BLACK"));
    }

    void colourBarsComeBackWhereTheyWereSet()
    {
        Show show;
        ChannelPanel* panel = show.panel(1);
        ClipSettings& settings = show.main->state().clipSettings[1];
        // The handlers must be armed, or moving a bar would not update the settings checked below.
        QVERIFY(show.main->state().handlersArmed);
        // Every position of each bar survives selecting the layer (which loads the bars from
        // the values) unchanged.
        const QList<std::tuple<QSlider*, int, int>> bars = {{panel->brightnessBar(), -100, 100},
                                                            {panel->saturationBar(), 0, 100},
                                                            {panel->hueBar(), -100, 100}};
        // Every integer position of each bar is tried. Clicking the layer button reloads the bars
        // from the settings, so any position that does not survive the conversion both ways is
        // collected with what it became.
        for (const auto& [bar, lowest, highest] : bars) {
            QStringList moved;
            for (int position = lowest; position <= highest; ++position) {
                bar->setValue(position);
                show.click("btnLayerA");
                if (bar->value() != position)
                    moved.append(QStringLiteral("%1 → %2").arg(position).arg(bar->value()));
            }
            QVERIFY2(moved.isEmpty(), qPrintable(bar->objectName() + ": " + moved.join(", ")));
        }
        // The Part's figures: b at 25 is −2.5 with −25 shown; s at 100 is grey; h at −50 is π/2.
        panel->brightnessBar()->setValue(25);
        QCOMPARE(settings.FBrightness, -2.5);
        QCOMPARE(show.child<QSpinBox>("bt")->value(), -25);
        panel->saturationBar()->setValue(100);
        QCOMPARE(settings.FSaturation, 0.0);
        panel->hueBar()->setValue(-50);
        QCOMPARE(settings.FHue, M_PI / 2);
        // "RESET ALL": B, S and H back to neutral.
        panel->resetAllButton()->click();
        // After reset the saturation bar stands at 90 while the setting is 1.0, so 90 is neutral;
        // bar 100 gave 0.0 above.
        QCOMPARE(QList<int>({panel->brightnessBar()->value(), panel->saturationBar()->value(),
                             panel->hueBar()->value()}),
                 QList<int>({0, 90, 0}));
        QCOMPARE(settings.FSaturation, 1.0);
        // A number typed in moves its bar.
        auto* hueNumber = show.child<QSpinBox>("ht");
        // The number field is made current in an active window before its value changes, as when
        // the operator types into it.
        QApplication::setActiveWindow(show.main);
        hueNumber->setFocus();
        QTRY_VERIFY(hueNumber->hasFocus());
        hueNumber->setValue(40);
        // The typed 40 puts the hue bar at −40, the sign turned as with the bars.
        QCOMPARE(panel->hueBar()->value(), -40);
    }

    void aLiveColourChangeReachesThePicture()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(1, clip, true);
        // Pixels whose colour channels differ: none in a grey picture.
        const auto coloured = [&] {
            const QImage picture = show.player(1)->CurrentFrame(QSize(64, 48));
            int count = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    count += std::max({c.red(), c.green(), c.blue()}) -
                                 std::min({c.red(), c.green(), c.blue()}) >
                             24;
                }
            return count;
        };
        QTRY_VERIFY(coloured() > 500);
        const QString graph = show.player(1)->VideoFilters();
        // Saturation bar 100 is grey (0.0), so every coloured pixel must disappear, while the
        // graph text stays the same.
        show.panel(1)->saturationBar()->setValue(100);
        QTRY_COMPARE(coloured(), 0);
        QCOMPARE(show.player(1)->VideoFilters(), graph); // live: the clip was not opened again
        QVERIFY(show.player(1)->LastError().isEmpty());
    }

    void stopWithoutAClipResetsThePanel()
    {
        Show show;
        // The end status is set directly on the engine, with no clip loaded. STOP with channel A
        // selected must then clear it along with the title and state labels.
        show.main->engine().setEndStatus(1, EndStatus::Loop);
        QCOMPARE(show.child<QPushButton>("status")->text(), QString("LOOP"));
        show.click("btnLayerA");
        show.click("btnStopA");
        QCOMPARE(show.child<QPushButton>("status")->text(), QString());
        QCOMPARE(show.label("titolo"), QString("Add a clip"));
        QCOMPARE(show.label("pausedA"), QString("STOPPED"));
    }

    void speedFromTheClip_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<double>("playbackSpeed");
        QTest::addColumn<int>("sync");
        // Speed −100 gives 1/16 = 0.0625 and 100 gives 16, both on the external clock. Speed 0
        // plays at 1.0 on the audio clock.
        QTest::newRow("slowest") << -100 << 0.0625 << int(stExternal);
        QTest::newRow("fastest") << 100 << 16.0 << int(stExternal);
        QTest::newRow("normal") << 0 << 1.0 << int(stAudio);
    }

    void speedFromTheClip()
    {
        QFETCH(int, speed);
        QFETCH(double, playbackSpeed);
        QFETCH(int, sync);
        Show show;
        const int clip = show.add(media("clip_vp9.webm"));
        show.set(clip, R"("speed" = ?)", {speed});
        // "Load speed value" is ticked so the stored speed is applied; Player A stays at 1.0.
        show.child<QCheckBox>("chkLoadSpeedValue")->setChecked(true);
        show.load(2, clip);
        QCOMPARE(show.player(2)->PlaybackSpeed(), playbackSpeed);
        QCOMPARE(int(show.player(2)->SyncType()), sync);
        QCOMPARE(show.label("txtSpeedB"), QString::number(speed));
        QCOMPARE(show.player(1)->PlaybackSpeed(), 1.0);
    }

    void aspectButtonsActOnTheirOwnPlayer()
    {
        Show show;
        // Each aspect button acts on one player: the B button sets 16/9 ≈ 1.7777778 on player 2
        // only, and btnFit sets −1 on player 1 only. The 0.0 seen on player 1 before is its unset
        // value.
        show.click("btn169B");
        QCOMPARE(show.player(2)->AspectRatio(), 1.7777778f);
        QCOMPARE(show.player(1)->AspectRatio(), 0.0f);
        show.click("btnFit");
        QCOMPARE(show.player(1)->AspectRatio(), -1.0f);
        QCOMPARE(show.player(2)->AspectRatio(), 1.7777778f);
    }

    void stepFrameAndRestart()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(1, clip, true);
        TFFPlayer* player = show.player(1);
        QTRY_VERIFY(player->CurrentPTS() > 1000000);
        // "STEP FRAME" pauses and shows one picture after another.
        show.click("btnTrimModeA");
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        QTest::qWait(200);
        const int64_t before = player->CurrentPTS();
        show.click("btnTrimModeA");
        QTRY_VERIFY(player->CurrentPTS() > before);
        // One press advances less than 100 000 µs, and the position then stays still over 600 ms.
        QVERIFY(player->CurrentPTS() - before < 100000); // one picture, not a run
        QTest::qWait(300);
        const int64_t stepped = player->CurrentPTS();
        QTest::qWait(300);
        QCOMPARE(player->CurrentPTS(), stepped); // still paused
        // "RESTART": the selected channel back to the file's beginning, still paused.
        show.click("btnLayerA");
        // RESTART acts on the selected channel, hence btnLayerA first. It seeks near 0 and keeps
        // the player paused.
        show.click("btnRestart");
        QTRY_VERIFY(player->CurrentPTS() < 100000);
        QCOMPARE(show.label("pausedA"), QString("PAUSED"));
    }

    // However long a clip waited cued, PLAY shows picture n at n pictures' time from the
    // picture it stood on, never sooner: a clip without sound follows a clock of its own,
    // which must not have run on meanwhile.
    void aCuedClipPlaysAtItsOwnPace_data()
    {
        // The silent clip is cued three ways: loaded, sought while paused, and restarted while
        // paused. The clip with sound is only loaded, as a comparison with a clip that follows its
        // audio.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cue"); // how the clip came to wait
        QTest::newRow("no sound, loaded") << "numbered_silent.mp4"
                                          << "loaded";
        QTest::newRow("no sound, sought while paused") << "numbered_silent.mp4"
                                                       << "sought";
        QTest::newRow("no sound, RESTART while paused") << "numbered_silent.mp4"
                                                        << "restart";
        QTest::newRow("with sound, loaded") << "numbered_3.mp4"
                                            << "loaded";
    }

    void aCuedClipPlaysAtItsOwnPace()
    {
        QFETCH(QString, file);
        QFETCH(QString, cue);
        Show show;
        show.stageActive();
        const int clip = show.add(media(file));
        // LayerPaints records what is painted on layer A's surface. A numbered picture's number is
        // read from each paint.
        LayerPaints paints(show.layer(1)->surface());
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        QTRY_COMPARE(paints.lastNumber(), 0);
        if (cue == "sought") {
            PositionBar* bar = show.panel(1)->positionBar();
            bar->setValue(bar->maximum() / 2); // the picture in the middle, not the key before
            // The picture number at the thumb: FDuration·value/maximum gives microseconds, and
            // ·25/1 000 000 turns them into pictures at 25 a second. Half of 3 000 000 µs is 1 500
            // 000, which gives picture 37.
            const int middle = int(show.main->state().clipSettings[1].FDuration * bar->value() /
                                   bar->maximum() * 25 / 1000000);
            QTRY_VERIFY2(std::abs(paints.lastNumber() - middle) <= 1,
                         qPrintable(QString::number(paints.lastNumber())));
        } else if (cue == "restart") {
            show.click("btnResume");
            QTRY_VERIFY(paints.lastNumber() > 20);
            show.click("btnPauseA");
            QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
            show.click("btnRestart");
            QTRY_COMPARE(paints.lastNumber(), 0);
        }
        // The clip waits cued, as long as an operator lets it before the cue comes.
        QTest::qWait(1500);
        const int first = paints.lastNumber();
        QVERIFY(first >= 0);

        paints.restart();
        show.click("btnResume");
        QTRY_COMPARE_WITH_TIMEOUT(show.player(1)->PlayState(), psEnd, 10000);
        QStringList early;
        int last = first;
        for (const LayerPaints::Paint& paint : paints.paints) {
            if (!paint.number)
                continue;
            last = std::max(last, paint.number->number);
            // A picture is early when painted before (n − first)·40 − 42 ms. For first + 10, due
            // at 400 ms, the earliest accepted paint is at 358 ms.
            const qint64 due = (paint.number->number - first) * 40; // 25 pictures a second
            // A picture follows its clock uncorrected within one picture's time (40 ms); the
            // milliseconds of the two timers round.
            if (paint.atMs < due - 40 - 2)
                early.append(QStringLiteral("%1 at %2 ms").arg(paint.text()).arg(paint.atMs));
        }
        QVERIFY2(early.isEmpty(), qPrintable(early.join(", ")));
        // It played through to its last pictures (a three-second clip).
        QVERIFY2(last >= 73 && last - first > 30, qPrintable(paints.texts().join(' ')));
    }

    void seekingWithTheBar()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        PositionBar* bar = show.panel(1)->positionBar();
        // A keyboard step seeks at once: the paused player shows the new place.
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(show.player(1)->CurrentPTS() >= 1900000);
        const int64_t sought = show.player(1)->CurrentPTS();
        QVERIFY(sought <= 4000000);
        // While the thumb is held nothing seeks; the release seeks once.
        bar->setSliderDown(true);
        // While the thumb is held, moving it seeks nothing for 300 ms. The release then seeks to
        // about a sixth, under 1.5 s.
        bar->setValue(bar->maximum() / 6);
        QTest::qWait(300);
        QCOMPARE(show.player(1)->CurrentPTS(), sought);
        bar->setSliderDown(false);
        QTRY_VERIFY(show.player(1)->CurrentPTS() < 1500000);
    }

    void aClickOnTheBarShowsThePictureThere_data()
    {
        QTest::addColumn<bool>("playing");
        QTest::newRow("paused") << false;
        QTest::newRow("playing") << true;
    }

    void aClickOnTheBarShowsThePictureThere()
    {
        QFETCH(bool, playing);
        Show show;
        show.stageActive();
        const int clip = show.add(media("numbered_3.mp4")); // four seconds, one key picture
        LayerPaints paints(show.layer(1)->surface());
        show.load(1, clip, playing);
        PositionBar* bar = show.panel(1)->positionBar();
        QTRY_COMPARE(show.label("pausedA"), QString(playing ? "PLAYING" : "PAUSED"));
        QTRY_VERIFY(bar->maximum() > 0 && paints.lastNumber() >= (playing ? 5 : 0));
        const int before = paints.lastNumber();
        paints.restart();
        // Three quarters along the groove, far from the thumb near the start.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
        QVERIFY(std::abs(bar->value() - bar->maximum() * 3 / 4) < bar->maximum() / 20);
        const int64_t duration = show.main->state().clipSettings[1].FDuration;
        const int64_t asked = duration * bar->value() / bar->maximum();
        // At 25 pictures a second, the position asked for turns into the picture number expected
        // on screen.
        const int wanted = int(asked * 25 / 1000000);
        const auto numbers = [&] {
            QList<int> seen;
            // Paints of clip 3 read as "3:n" and become n; anything else becomes −1, so the search
            // below never matches it.
            for (const QString& text : paints.presented)
                seen.append(text.startsWith("3:") ? text.mid(2).toInt() : -1);
            return seen;
        };
        QTRY_VERIFY(numbers().contains(wanted) || numbers().contains(wanted + 1));
        // Straight there: not back to the key picture, nothing played on the way.
        const QList<int> seen = numbers();
        // The first picture at or past wanted − 1. Every picture painted before it must lie within
        // 12 of where the clip stood, so no rewind to the key picture and no play-through on the
        // way.
        const qsizetype there =
            std::find_if(seen.begin(), seen.end(), [&](int n) { return n >= wanted - 1; }) -
            seen.begin();
        QVERIFY2(std::abs(seen.at(there) - wanted) <= 1, qPrintable(paints.presented.join(' ')));
        for (qsizetype i = 0; i < there; ++i)
            QVERIFY2(seen.at(i) >= before && seen.at(i) <= before + 12,
                     qPrintable(paints.presented.join(' ')));
        if (playing)
            return;
        // Paused, the countdown and PLAY start from there too.
        TFFPlayer* vA = show.player(1);
        // Paused, the player must stand within one picture (40 000 µs) of the position asked for.
        // The countdown and PLAY then start from there.
        QTRY_VERIFY(std::abs(vA->CurrentPTS() - asked) <= 40000);
        QTRY_COMPARE(show.label("CountDownA"), formatMediaTime(duration - vA->CurrentPTS()));
        paints.restart();
        show.click("btnResume");
        QTRY_VERIFY(paints.lastNumber() > wanted + 2);
        QVERIFY2(paints.presented.first().mid(2).toInt() >= wanted - 1,
                 qPrintable(paints.presented.join(' ')));
    }

    void previewClickSelectsItsChannel()
    {
        Show show;
        // A click on either preview selects its channel and checks that channel's layer button.
        QTest::mouseClick(show.child<QLabel>("splittedA"), Qt::LeftButton);
        QCOMPARE(show.main->state().selectedChannel, 1);
        QVERIFY(show.child<QPushButton>("btnLayerA")->isChecked());
        QTest::mouseClick(show.child<QLabel>("SplittedB"), Qt::LeftButton);
        QCOMPARE(show.main->state().selectedChannel, 2);
    }

    void startPointIsStoredAndLoopsComeBackToIt()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.set(clip, R"("status" = 'LOOP')");
        show.load(1, clip);
        // Seeks to 5 s before SET START POINT, so the stored start lands near there and not at the
        // load's 0.
        show.player(1)->Seek(5000000);
        QTRY_VERIFY(show.player(1)->CurrentPTS() >= 4900000);
        show.click("btnSetStartPoint");
        const qint64 start = show.fixture.scalar(R"(select "start" from "playlist")").toLongLong();
        QVERIFY2(start >= 4900000 && start < 5500000, qPrintable(QString::number(start)));
        QCOMPARE(show.main->state().clipSettings[1].FIn, start);
        // The saved mark only shows when the window is visible.
        QVERIFY(show.child<QLabel>("savedA")->isVisible() || !show.main->isVisible());

        // The loop goes back to the start point, not to the beginning.
        QList<int64_t>* positions = show.recordPositions(1);
        show.click("btnResume");
        const qint64 length = show.main->state().clipSettings[1].FDuration;
        // The loop has reached the end once the recorded positions contain the full length. After
        // that the latest position must be back within −0.1 s to +0.5 s of the start point.
        QTRY_VERIFY_WITH_TIMEOUT(positions->contains(length), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(
            positions->last() < start + 500000 && positions->last() >= start - 100000, 3000);
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));

        show.click("btnResetStartPoint");
        // RESET START POINT writes 0 to the database and to the start label.
        QCOMPARE(show.fixture.scalar(R"(select "start" from "playlist")").toLongLong(), 0);
        QCOMPARE(show.label("txtStartA"), QString("00:00:00.000"));
    }

    void endStatuses()
    {
        Show show;
        const QList<int> clips = show.add({media("clip_vp9.webm"), media("clip_mpeg4.avi")});
        // A file replaced by one of another length never reports the stored length: no loop.
        show.set(clips[0], R"("status" = 'LOOP', "duratams" = 1500000)");
        show.set(clips[1], R"("status" = 'BLACK')");
        QList<int64_t>* positions = show.recordPositions(1);
        show.load(1, clips[0], true);
        QTRY_VERIFY_WITH_TIMEOUT(show.player(1)->PlayState() == psEnd, 5000);
        QTest::qWait(300);
        QCOMPARE(show.player(1)->PlayState(), psEnd);
        QVERIFY(!positions->isEmpty() && positions->last() > 900000);
        QCOMPARE(show.label("pausedA"), QString("ENDED")); // holding its last picture

        // "PLAY" at the end starts from the file's beginning.
        show.set(clips[0], R"("start" = 500000)");
        show.load(1, clips[0], true);
        QTRY_VERIFY_WITH_TIMEOUT(show.player(1)->PlayState() == psEnd, 5000);
        positions->clear();
        show.click("btnResume");
        QTRY_VERIFY_WITH_TIMEOUT(!positions->isEmpty(), 3000);
        QVERIFY2(positions->first() < 400000, qPrintable(QString::number(positions->first())));
        QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        QTRY_COMPARE_WITH_TIMEOUT(show.label("pausedA"), QString("ENDED"), 5000);

        // "BLACK" stops the player at the end; its layer stays on the stage, showing black.
        show.stageActive();
        show.load(1, clips[1], true);
        // BLACK stops and empties the player, but its layer stays visible in black.
        QTRY_COMPARE_WITH_TIMEOUT(show.label("pausedA"), QString("STOPPED"), 5000);
        QVERIFY(show.player(1)->FileName().isEmpty());
        QVERIFY(show.layer(1)->isSeen());
        QCOMPARE(show.layer(1)->colour(), QColor(Qt::black));
        // "PLAY" then starts nothing, and says why.
        show.click("btnLayerA");
        show.click("btnResume");
        QCOMPARE(show.main->statusBar()->currentMessage(),
                 QString("Player A: nothing to play, no clip is loaded. Load one with LOAD."));
        QCOMPARE(show.label("pausedA"), QString("STOPPED"));
        // "STOP" empties the channel: its layer no longer hides what lies beneath.
        show.click("btnStopA");
        // After STOP the layer is no longer seen, though it remains on the stage.
        QVERIFY(!show.layer(1)->isSeen());
        QVERIFY(show.layer(1)->onStage());
        show.main->statusBar()->clearMessage();
        show.click("btnResume");
        QVERIFY(show.main->statusBar()->currentMessage().startsWith("Player A: nothing to play"));

        // A still holds its picture on the layer once played.
        const int still = show.add(media("still.png"));
        show.set(still, R"("status" = 'LAST FRAME')");
        // A still stored as LAST FRAME goes from PAUSED to ENDED on PLAY and keeps its picture on
        // the layer.
        show.load(1, still);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        show.click("btnResume");
        QTRY_COMPARE(show.label("pausedA"), QString("ENDED"));
        QVERIFY(show.layer(1)->surface()->showsPicture());
    }

    void aClipThatBreaksOffIsNamedAndTheShowGoesOn_data()
    {
        QTest::addColumn<QString>("status");
        QTest::newRow("STOP: the last picture stays") << "STOP";
        QTest::newRow("BLACK: the layer's colour") << "BLACK";
        QTest::newRow("NEXT CLIP: the next one plays") << "NEXT CLIP";
    }

    void aClipThatBreaksOffIsNamedAndTheShowGoesOn()
    {
        QFETCH(QString, status);
        // 6 s declared, about 2.5 s of data.
        QTemporaryDir folder;
        const QString broken = folder.filePath("broken.mp4");
        QVERIFY(QFile::copy(media("clip_6s_index_first.mp4"), broken));
        // The copy is cut to 150 000 bytes, so its index still declares six seconds while only
        // about 2.5 s can be read.
        QVERIFY(QFile::resize(broken, 150000));
        Show show;
        show.stageActive();
        const QList<int> clips = show.add({broken, media("clip_vp9.webm"), media("clip_6s.mp4")});
        show.set(clips[0], R"("status" = ?, "titolo" = 'Opening titles')", {status});
        QList<int64_t>* otherPositions = show.recordPositions(2);
        show.load(2, clips[2], true);
        ModalAnswers answers;
        answers.button("OK");
        show.load(1, clips[0], true);

        QTRY_COMPARE_WITH_TIMEOUT(answers.seen.size(), 1, 6000);
        // The message gives the clip's stored title, where reading stopped, the declared length
        // and the file's path.
        QVERIFY2(answers.seen[0].startsWith("Player A: the clip \"Opening titles\" cannot be read "
                                            "past 00:00:02.") &&
                     answers.seen[0].contains("of 00:00:06.0") && answers.seen[0].contains(broken),
                 qPrintable(answers.seen[0]));
        if (status == "STOP") {
            QTRY_COMPARE(show.player(1)->PlayState(), psEnd);
            QVERIFY(!show.player(1)->CurrentFrame().isNull());
            QVERIFY(show.layer(1)->isSeen());
        } else if (status == "BLACK") {
            QTRY_COMPARE(show.label("pausedA"), QString("STOPPED"));
            QVERIFY(show.layer(1)->isSeen());
            QCOMPARE(show.layer(1)->colour(), QColor(Qt::black));
        } else {
            // For NEXT CLIP, channel A moves on to the clip after the broken one and plays.
            QTRY_COMPARE_WITH_TIMEOUT(show.main->state().codiceA, clips[1], 5000);
            QTRY_COMPARE(show.label("pausedA"), QString("PLAYING"));
        }
        // Player B was not touched, and a new "LOAD" on A works.
        const int64_t otherAt = otherPositions->last();
        QTRY_VERIFY(otherPositions->last() > otherAt);
        QCOMPARE(show.label("pausedB"), QString("PLAYING"));
        show.load(1, clips[1], true);
        QTRY_COMPARE(show.player(1)->PlayState(), psEnd);
        QCOMPARE(answers.seen.size(), 1);
    }

    void nextClip_data()
    {
        QTest::addColumn<bool>("repeat");
        QTest::newRow("repeat playlist") << true;
        QTest::newRow("no repeat: the last clip again") << false;
    }

    void nextClip()
    {
        QFETCH(bool, repeat);
        Show show;
        const QList<int> clips = show.add({media("clip_vp9.webm"), media("clip_mpeg4.avi")});
        show.set(clips[1], R"("status" = 'NEXT CLIP')");
        // With repeat on, the next clip after the last wraps to the first; without it, the last
        // clip loads again.
        if (repeat)
            show.click("btnrepeatplaylist");
        // countOpenings counts openings of player 2. A count of 2 means the first LOAD plus the
        // one automatic next-clip load.
        const int* opened = show.countOpenings(2);
        show.load(2, clips[1]);
        show.click("btnResume");
        QTRY_VERIFY_WITH_TIMEOUT(*opened == 2, 5000);
        QCOMPARE(show.main->state().codiceB, repeat ? clips[0] : clips[1]);
        QCOMPARE(show.main->state().nextClipChannel, 0);
        QTRY_COMPARE(show.label("pausedB"), QString("PLAYING")); // "PLAY AFTER LOAD" pressed
        // ... for that load only: the switch, and so the operator's next "LOAD", are as left.
        QVERIFY(!show.child<QPushButton>("chkPlayAfterLoad")->isChecked());
        // The automatic load plays at once, but neither the PLAY AFTER LOAD switch nor its
        // settings line changes. An operator LOAD afterwards still pauses.
        QCOMPARE(show.fixture.settings().readFirstLine(SettingsFile::PlayAfterLoad).value_or("0"),
                 QString("0"));
        show.load(2, clips[0]);
        QTRY_COMPARE(show.label("pausedB"), QString("PAUSED"));
    }

    // Clips of sound alone follow on by themselves too (they have no first picture to wait
    // for), and the console's load of the next one comes right after.
    void aChainOfSoundsLoadsEachClip()
    {
        // Two half tones; the first's NEXT CLIP makes the second open ahead and follow on, as the
        // log line shows.
        Show show;
        const QList<int> clips = show.add({media("tone_half_1.wav"), media("tone_half_2.wav")});
        show.set(clips[0], R"("status" = 'NEXT CLIP')");
        LogCapture log;
        show.load(1, clips[0], true);
        QTRY_COMPARE_WITH_TIMEOUT(show.main->state().codiceA, clips[1], 5000);
        QVERIFY(!log.containing("tone_half_2.wav was opened ahead").isEmpty());
        // The second played on to its own end (the first's "NEXT CLIP" shows no end).
        QTRY_COMPARE_WITH_TIMEOUT(show.label("pausedA"), QString("ENDED"), 5000);
    }

    void aChainGoesFromTheLastPictureToTheNextClipsFirst_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("the next clip opens") << "opens";
        // Its load changes the layer's opacity: it starts with that load.
        QTest::newRow("the next clip has another opacity") << "another opacity";
        QTest::newRow("the order changes while the first clip plays") << "order changes";
        QTest::newRow("the next clip cannot be opened: a message, the layer's colour") << "broken";
    }

    void aChainGoesFromTheLastPictureToTheNextClipsFirst()
    {
        // Each row changes how the clip after numbered_1 is prepared: plain, with another stored
        // opacity, reordered during play, or damaged.
        QFETCH(QString, next);
        QTemporaryDir folder;
        const QString second = folder.filePath("second.mp4");
        QVERIFY(QFile::copy(media("numbered_2.mp4"), second));
        LogCapture log;
        Show show;
        show.stageActive();
        QStringList files = {media("numbered_1.mp4"), second};
        if (next == "order changes")
            files.insert(1, media("clip_mpeg4.avi")); // first after the first, until moved
        const QList<int> clips = show.add(files);
        show.set(clips[0], R"("status" = 'NEXT CLIP')");
        if (next == "another opacity")
            show.set(clips.last(), R"("opacity" = 128)");
        if (next == "broken") { // damaged after it was added
            QFile file(second);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Overwritten with 4096 bytes of 'x' after it was added, so the file exists but cannot
            // be opened.
            file.write(QByteArray(4096, 'x'));
        }
        VideoSurface* surface = show.layer(1)->surface();
        LayerPaints paints(surface);
        show.load(1, clips[0], true);
        QTRY_VERIFY(paints.texts().contains("1:0"));
        if (next == "order changes") {
            QTest::qWait(300); // the clip after it is being opened ahead
            show.set(clips[1], R"("ordine" = 1000)");
        }

        if (next == "broken") {
            // A broken next clip leaves the player without a file and clears the pending next-clip
            // channel. It logs the clip's name, and the layer falls back to its colour with no
            // picture.
            QTRY_VERIFY_WITH_TIMEOUT(show.player(1)->FileName().isEmpty() &&
                                         show.main->state().nextClipChannel == 0,
                                     5000);
            QVERIFY(!log.containing("the next clip \"second").isEmpty());
            QTRY_COMPARE(paints.texts().last(), QString("colour"));
            QVERIFY(!surface->showsPicture());
            return;
        }
        const QStringList& presented = paints.presented;
        QTRY_VERIFY_WITH_TIMEOUT(presented.contains("2:24"), 5000);
        QCOMPARE(show.main->state().codiceA, clips.last());
        QVERIFY(!log.containing(second + " was opened ahead").isEmpty());
        // The pictures put on the layer from the first clip's first on: numbered ones only,
        // the first clip's last straight before the next clip's first.
        const QStringList seen = presented.mid(presented.indexOf("1:0"));
        QVERIFY2(!seen.contains("colour") && !seen.contains("other"), qPrintable(seen.join(' ')));
        const qsizetype first = seen.indexOf("2:0");
        QVERIFY2(first > 0 && seen.at(first - 1) == "1:24", qPrintable(seen.join(' ')));
        // The channel takes the next clip's stored opacity, 128, or 255 for the others.
        QCOMPARE(show.main->state().clipSettings[1].FAlpha, next == "another opacity" ? 128 : 255);
    }

    // A loop goes round as a chain does: its own first picture straight after its last, the
    // clip opened ahead to follow on by itself, and the channel playing on throughout.
    void aLoopGoesFromItsLastPictureToItsFirst_data()
    {
        QTest::addColumn<qint64>("start"); // the start point, microseconds
        QTest::newRow("from the beginning") << qint64(0);
        QTest::newRow("from a start point") << qint64(400000);
    }

    void aLoopGoesFromItsLastPictureToItsFirst()
    {
        QFETCH(qint64, start);
        LogCapture log;
        Show show;
        show.stageActive();
        const int clip = show.add(media("numbered_1.mp4"));
        show.set(clip, R"("status" = 'LOOP', "start" = ?)", {start});
        VideoSurface* surface = show.layer(1)->surface();
        LayerPaints paints(surface);
        QStringList shown; // the channel's state after each state the player reported
        TFFPlayer* player = show.player(1);
        // The init-capture copies the player's existing OnState before replacing it, so the
        // console's own handling still runs first. The label is read only after that.
        player->OnState = [&, forward = player->OnState](TFFPlayer* sender, TPlayState state) {
            forward(sender, state);
            shown.append(show.label("pausedA"));
        };
        show.load(1, clip, true);
        const QStringList& presented = paints.presented;
        // Where the load went, each round goes: the key picture at or before the start point.
        QTRY_VERIFY(!presented.isEmpty());
        const QString first = presented.first();
        // The first painted picture marks each round, so its occurrences minus one count the
        // returns.
        const auto rounds = [&] { return presented.count(first) - 1; };
        QTRY_VERIFY_WITH_TIMEOUT(rounds() >= 2 && presented.last() != "1:24", 10000);
        QVERIFY(!log.containing("numbered_1.mp4 was opened ahead").isEmpty());
        const QStringList seen = presented.mid(presented.indexOf(first));
        QVERIFY2(!seen.contains("colour") && !seen.contains("other"), qPrintable(seen.join(' ')));
        // Each return to the first picture must follow straight after 1:24, the clip's last.
        for (qsizetype at = seen.indexOf(first, 1); at > 0; at = seen.indexOf(first, at + 1))
            QVERIFY2(seen.at(at - 1) == "1:24", qPrintable(seen.join(' ')));
        QCOMPARE(show.label("pausedA"), QString("PLAYING"));
        // No state reported during the rounds may leave the channel showing STOPPED or ENDED.
        QVERIFY2(!shown.contains("STOPPED") && !shown.contains("ENDED"),
                 qPrintable(shown.join(' ')));
        QCOMPARE(player->StartTime(), start);
    }

    // A chain goes on in the channel whose clip ended, also while the other channel is the
    // selected one and plays: the audience keeps seeing that channel's clip.
    void aChainGoesOnInItsOwnChannelWhateverIsSelected()
    {
        Show show;
        show.stageActive();
        const QList<int> clips =
            show.add({media("numbered_1.mp4"), media("numbered_2.mp4"), media("numbered_3.mp4")});
        show.set(clips[0], R"("status" = 'NEXT CLIP')");
        LayerPaints paintsA(show.layer(1)->surface());
        LayerPaints paintsB(show.layer(2)->surface());
        show.load(2, clips[2], true); // four seconds
        show.load(1, clips[0], true); // one second, then the next clip
        // B is selected while A's one-second clip ends, so the chain must follow A's own channel
        // rather than the selection.
        show.click("btnLayerB");
        QTRY_VERIFY_WITH_TIMEOUT(paintsA.presented.contains("2:24"), 5000);
        QCOMPARE(show.main->state().selectedChannel, 2);
        QCOMPARE(show.main->state().codiceA, clips[1]);
        QCOMPARE(show.main->state().codiceB, clips[2]);
        QCOMPARE(show.label("titolo"), QString("numbered_2"));
        QCOMPARE(show.label("titoloB"), QString("numbered_3"));
        QTRY_COMPARE(show.label("pausedA"), QString("ENDED"));
        QCOMPARE(show.label("pausedB"), QString("PLAYING"));
        // Layer B showed its own clip only, and plays on.
        const QStringList seenB = paintsB.presented.mid(paintsB.presented.indexOf("3:0"));
        QVERIFY2(!seenB.isEmpty() &&
                     std::all_of(seenB.begin(), seenB.end(),
                                 [](const QString& text) { return text.startsWith("3:"); }),
                 qPrintable(paintsB.presented.join(' ')));
        QCOMPARE(show.player(2)->FileName(), media("numbered_3.mp4"));
    }

    // The clip's stored aspect is the layer's from LOAD on, whatever was pressed before, by
    // the operator's button or by a script's LOAD.
    void theClipsAspectShowsOnTheLayerAtLoad_data()
    {
        QTest::addColumn<bool>("byScript");
        QTest::newRow("LOAD button") << false;
        QTest::newRow("script LOAD") << true;
    }

    void theClipsAspectShowsOnTheLayerAtLoad()
    {
        QFETCH(bool, byScript);
        Show show;
        show.stageActive();
        const QList<int> clips = show.add({media("numbered_1.mp4"), media("numbered_2.mp4")});
        show.set(clips[0], R"("aspectratio" = 'Original')");
        show.set(clips[1], R"("aspectratio" = '4:3')");
        LayerPaints paints(show.layer(1)->surface());
        // Loads by button or by script LOAD, then measures the shape of the last numbered picture
        // painted. A timeout returns 0.0, so the ratio check fails instead of reading an empty
        // list.
        const auto load = [&](int clip) {
            paints.restart();
            if (byScript) {
                show.main->eseguiScript(QStringLiteral("LOAD,A,%1").arg(clip));
            } else {
                show.load(1, clip);
            }
            if (!QTest::qWaitFor(
                    [&] { return !paints.paints.isEmpty() && paints.paints.last().number; }))
                return 0.0;
            const QSize drawn = paints.paints.last().size;
            return double(drawn.width()) / drawn.height();
        };
        // Numbered pictures are 16:9.
        QVERIFY(std::abs(load(clips[0]) - 16.0 / 9) < 0.05);
        QVERIFY(show.child<QPushButton>("btnOriginal")->isChecked());
        QVERIFY(std::abs(load(clips[1]) - 4.0 / 3) < 0.05);
        QCOMPARE(show.label("aratio"), QString("4:3"));
        // After a clip stored as 4:3, an Original clip goes back to the picture's own 16:9, and
        // the label follows.
        QVERIFY(std::abs(load(clips[0]) - 16.0 / 9) < 0.05); // after a clip stored as 4:3
        QCOMPARE(show.label("aratio"), QString("Original"));
        show.click("btn43"); // and after the operator's 4:3

        // The operator's 4:3 applies at once on the layer, yet the next LOAD of an Original clip
        // restores 16:9 and player aspect 0.0.
        QTRY_VERIFY(std::abs(double(paints.paints.last().size.width()) /
                                 paints.paints.last().size.height() -
                             4.0 / 3) < 0.05);
        QVERIFY(std::abs(load(clips[0]) - 16.0 / 9) < 0.05);
        QCOMPARE(show.player(1)->AspectRatio(), 0.0f);
    }

    void theNextClipLoadsWhileAIsDissolvingOrAPlayerOpens_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("a dissolve of Player A") << "dissolve";
        QTest::newRow("an opening of a player") << "opening";
    }

    void theNextClipLoadsWhileAIsDissolvingOrAPlayerOpens()
    {
        QFETCH(QString, during);
        Show show;
        show.stageActive();
        // The next clip long enough to be seen playing.
        const QList<int> clips = show.add({media("clip_vp9.webm"), media("clip_6s.mp4")});
        show.set(clips[0], R"("status" = 'NEXT CLIP')");
        const int* opened = show.countOpenings(2);
        show.load(2, clips[0]);
        // Held in an optional so the wait can be released partway through the test with reset().
        std::optional<PlayerWait> wait;
        if (during == "dissolve") {
            // With A dissolving all the while B plays, B is reselected before PLAY so its NEXT
            // CLIP comes due during the dissolve.
            show.panel(1)->transitionTime()->setValue(20); // 10 s: all the while B plays
            show.click("btnCutA");
            show.click("btnLayerA");
            show.click("btnDissolve");
            QVERIFY(show.mixer().dissolving(1));
            show.click("btnLayerB");
        } else {
            wait.emplace();
        }
        show.click("btnResume");
        if (wait) {
            // While a PlayerWait lives, B's end leaves the next clip pending on channel 2 and
            // nothing opens. Releasing the wait lets the second opening happen and clears the
            // pending channel.
            QTRY_COMPARE_WITH_TIMEOUT(show.player(2)->PlayState(), psEnd, 5000);
            QTest::qWait(100); // the next-clip tick waits for the player
            QCOMPARE(*opened, 1);
            QCOMPARE(show.main->state().nextClipChannel, 2);
            wait.reset();
        }
        QTRY_COMPARE_WITH_TIMEOUT(*opened, 2, 5000);
        QCOMPARE(show.main->state().codiceB, clips[1]);
        QCOMPARE(show.main->state().nextClipChannel, 0);
        QTRY_COMPARE(show.label("pausedB"), QString("PLAYING"));
    }

    void closingWhileClipsAreOnAir_data()
    {
        // Rows cover no clip, a paused clip and a looping clip on B, each with a button, a key or
        // no answer. Closing by signal never asks.
        QTest::addColumn<QString>("onAir");  // what Player B shows: "", "paused", "looping"
        QTest::addColumn<QString>("answer"); // to the question, if asked: a button or a key
        QTest::addColumn<bool>("bySignal");
        QTest::addColumn<bool>("closed");
        QTest::newRow("nothing on air: at once") << ""
                                                 << "" << false << true;
        QTest::newRow("paused, kept open") << "paused"
                                           << "No" << false << false;
        QTest::newRow("paused, closed") << "paused"
                                        << "Yes" << false << true;
        // One key by mistake never ends the show.
        QTest::newRow("paused, Enter keeps it open") << "paused"
                                                     << "Enter" << false << false;
        QTest::newRow("paused, Escape keeps it open") << "paused"
                                                      << "Escape" << false << false;
        // A looping clip, after its first end: on air all the same.
        QTest::newRow("looping, kept open") << "looping"
                                            << "No" << false << false;
        QTest::newRow("paused, a signal: at once") << "paused"
                                                   << "" << true << true;
    }

    void closingWhileClipsAreOnAir()
    {
        QFETCH(QString, onAir);
        QFETCH(QString, answer);
        QFETCH(bool, bySignal);
        QFETCH(bool, closed);
        Show show;
        if (onAir == "paused") {
            // A paused clip loaded on B counts as on air, so closing from the menu asks first.
            show.load(2, show.add(media("clip_6s.mp4")));
            QTRY_COMPARE(show.label("pausedB"), QString("PAUSED"));
        } else if (onAir == "looping") {
            const int clip = show.add(media("clip_vp9.webm"));
            show.set(clip, R"("status" = 'LOOP')");
            QList<int64_t>* positions = show.recordPositions(2);
            show.load(2, clip, true);
            const int64_t length = show.main->state().clipSettings[2].FDuration;
            // Waits until the loop has passed its end once and started over, so closing happens
            // mid-loop.
            QTRY_VERIFY_WITH_TIMEOUT(positions->contains(length) && positions->last() < length,
                                     5000);
        }
        ModalAnswers answers;
        // The question is answered by a key when the row names Enter or Escape, otherwise by the
        // named button.
        if (answer == "Enter" || answer == "Escape")
            answers.key(answer == "Enter" ? Qt::Key_Return : Qt::Key_Escape);
        else if (!answer.isEmpty())
            answers.button(answer);
        if (bySignal)
            show.main->closeWithoutAsking();
        else
            show.main->mainMenu()->closeQuillon()->trigger();
        // The question appears only when a row expects an answer, and exactly once. Player B ends
        // stopped exactly when the window closed.
        QCOMPARE(answers.seen, answer.isEmpty() ? QStringList()
                                                : QStringList{"Clips are on air. Close Quillon?"});
        QCOMPARE(show.main->isVisible(), !closed);
        if (!onAir.isEmpty())
            QCOMPARE(show.player(2)->PlayState() == psStop, closed);
    }

    void renamingTheClipOnAirRenamesTheChannel()
    {
        Show show;
        const int clip = show.add(media("clip_h264.mp4"));
        show.load(1, clip);
        ModalAnswers answers;
        // The rename dialog is answered with new text. Only channel A's title follows, since only
        // A holds the renamed clip.
        answers.text("Opening act");
        show.main->mainMenu()->action("Library/Rename clip")->trigger();
        QCOMPARE(show.label("titolo"), QString("Opening act"));
        QCOMPARE(show.label("titoloB"), QString("Add a clip"));
    }
};

// QTEST_MAIN builds a full QApplication, which the panels, windows and dialogs here need.
QTEST_MAIN(TestChannels)
#include "test_channels.moc"
