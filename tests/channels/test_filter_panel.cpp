// The filter panel, the players' picture and sound hooks and saving a channel back to its
// clip: on a started console with real players and generated media, and the drawing and
// measuring rules on their own.
#include "channels/channel_hooks.h"
#include "channels/filter_panel.h"
#include "channels/playback_channels.h"
#include "channels/position_bar.h"
#include "media/test_media.h"
#include "show/clip_columns.h"
#include "stage/video_surface.h"
#include "support/layer_paints.h"
#include "support/log_capture.h"
#include "support/modal_answers.h"
#include "support/show_console.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

namespace {
// True when each of the three channels lies within 39 of the wanted value, so scaled or filtered
// pixels still match; for example, (230, 20, 10) counts as red but (210, 0, 0) does not.
bool near(const QColor& c, int r, int g, int b)
{
    return std::abs(c.red() - r) < 40 && std::abs(c.green() - g) < 40 &&
           std::abs(c.blue() - b) < 40;
}

// A picture of one colour.
QImage plain(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

// Visits every pixel row by row and adds the bool result as 0 or 1, so the count is the number of
// matching pixels; an empty picture gives 0.
int countOf(const QImage& picture, const std::function<bool(const QColor&)>& matches)
{
    int count = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            count += matches(picture.pixelColor(x, y));
    return count;
}

// Marks with masking switched on, the clip's size and the four corners in the order top-left,
// top-right, bottom-left, bottom-right; every other field keeps its default, so neither edit view
// is on.
PictureMarks perspectiveMasks(QSize size, std::array<QPoint, 4> corners)
{
    PictureMarks marks;
    marks.masks = true;
    marks.size = size;
    marks.corners = corners;
    return marks;
}
} // namespace

// Needed so that QTest columns and QFETCH can carry PictureMarks by value.
Q_DECLARE_METATYPE(PictureMarks)

class TestFilterPanel : public QObject {
    Q_OBJECT
private slots:
    // Samples are interleaved frames of signed 16-bit sound, and a level is the loudest magnitude
    // as a percentage of 32768; -32768 gives 100 and 16384 gives 50, so the negative extreme
    // counts as full scale.
    void meterLevels_data()
    {
        QTest::addColumn<QList<int>>("samples");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::newRow("full scale left, silent right")
            << QList<int>{-32768, 0, 100, 0} << 2 << 100 << 0;
        QTest::newRow("mono moves only the left meter") << QList<int>{16384, -200} << 1 << 50 << 0;
        // With six channels, sample 2 (3277, about 10 percent) lies on an even channel and sets
        // the left meter, while sample 5 (9830, about 30 percent) lies on an odd channel and sets
        // the right one.
        QTest::newRow("six channels: even left, odd right")
            << QList<int>{0, 0, 3277, 0, 0, 9830, 0, 0, 0, 0, 0, 0} << 6 << 10 << 30;
        // 4096 is 12.5 and 12288 is 37.5 of 100: half goes to the even neighbour.
        QTest::newRow("halves to even") << QList<int>{4096, 12288} << 2 << 12 << 38;
        // An empty buffer gives zero frames, and both meters stay at 0.
        QTest::newRow("nothing") << QList<int>{} << 2 << 0 << 0;
    }
    void meterLevels()
    {
        QFETCH(QList<int>, samples);
        QFETCH(int, channels);
        QFETCH(int, left);
        QFETCH(int, right);
        // The frame count passed in is the sample count divided by the channel count: 12 samples
        // over 6 channels make 2 frames.
        std::vector<int16_t> buffer(samples.begin(), samples.end());
        const MeterLevels levels =
            ::meterLevels(buffer.data(), int(buffer.size()) / channels, channels);
        QCOMPARE(levels, (MeterLevels{left, right}));
    }

    void pictureMarks_data()
    {
        // Each row lists points that must stay red, turn black or turn white once the marks are
        // drawn on a 320x240 red picture.
        QTest::addColumn<PictureMarks>("marks");
        QTest::addColumn<QList<QPoint>>("red");   // still the picture
        QTest::addColumn<QList<QPoint>>("black"); // masked
        QTest::addColumn<QList<QPoint>>("white"); // outline
        const QSize size(320, 240);
        QTest::newRow("corners at the picture's corners mask nothing")
            << perspectiveMasks(size,
                                {QPoint(0, 0), QPoint(320, 0), QPoint(0, 240), QPoint(320, 240)})
            << QList<QPoint>{{0, 0}, {319, 0}, {0, 239}, {319, 239}, {160, 120}} << QList<QPoint>{}
            << QList<QPoint>{};
        // Corners pulled in by 40 and 30 pixels leave the middle red, with points just inside the
        // quad at (45,35) and (275,205); everything outside the quad, including the far corners,
        // turns black.
        QTest::newRow("pulled-in corners mask the edges")
            << perspectiveMasks(
                   size, {QPoint(40, 30), QPoint(280, 30), QPoint(40, 210), QPoint(280, 210)})
            << QList<QPoint>{{160, 120}, {45, 35}, {275, 205}}
            << QList<QPoint>{{5, 120}, {160, 5}, {315, 120}, {160, 235}, {0, 0}, {319, 239}}
            << QList<QPoint>{};
        // The marks' size of 240x320 does not match the 320x240 picture being drawn on, so no
        // masks are drawn at all, even far outside the corners.
        QTest::newRow("a turned or scaled picture gets no masks")
            << perspectiveMasks(QSize(240, 320), {QPoint(40, 30), QPoint(200, 30), QPoint(40, 290),
                                                  QPoint(200, 290)})
            << QList<QPoint>{{5, 5}, {160, 120}} << QList<QPoint>{} << QList<QPoint>{};
        // The same pulled-in corners with the perspective edit on: the masks are still drawn, but
        // the outline set here leaves no white on this picture.
        PictureMarks editing = perspectiveMasks(
            size, {QPoint(40, 30), QPoint(280, 30), QPoint(40, 210), QPoint(280, 210)});
        editing.perspectiveEdit = true;
        editing.outline = {QPoint(40, 30), QPoint(280, 30), QPoint(40, 210), QPoint(280, 210)};
        QTest::newRow("perspective edit: the layer keeps its masks, no outline")
            << editing << QList<QPoint>{{160, 120}, {41, 31}} << QList<QPoint>{{5, 120}}
            << QList<QPoint>{};
        // Crop edges 20..300 by 20..220; with the crop edit on, nothing is drawn on this picture,
        // not even on the edge lines at (20,21) and (21,20).
        PictureMarks crop;
        crop.cropEdit = true;
        crop.cropLeft = 20;
        crop.cropTop = 20;
        crop.cropRight = 300;
        crop.cropBottom = 220;
        QTest::newRow("crop edit: nothing on the layer")
            << crop << QList<QPoint>{{160, 120}, {5, 5}, {20, 21}, {21, 20}} << QList<QPoint>{}
            << QList<QPoint>{};
    }
    void pictureMarks()
    {
        QFETCH(PictureMarks, marks);
        QFETCH(QList<QPoint>, red);
        QFETCH(QList<QPoint>, black);
        QFETCH(QList<QPoint>, white);
        QImage picture = plain(QSize(320, 240), Qt::red);
        // Black is passed as the mask colour, which is why masked points are checked against
        // black.
        drawPictureMarks(picture, marks, Qt::black);
        for (const QPoint& at : red)
            QVERIFY2(picture.pixelColor(at) == QColor(Qt::red),
                     qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
        for (const QPoint& at : black)
            QVERIFY2(picture.pixelColor(at) == QColor(Qt::black),
                     qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
        for (const QPoint& at : white)
            QVERIFY2(picture.pixelColor(at) == QColor(Qt::white),
                     qPrintable(QString("%1,%2").arg(at.x()).arg(at.y())));
    }

    // The edit view draws the rectangle or outline being set, in the clip's pixels, on a
    // picture of any size.
    void editMarksOnAViewOfAnotherSize()
    {
        // The rectangle is given in the clip's 320x240 pixels, while the view is drawn at 160x120.
        PictureMarks crop;
        crop.cropEdit = true;
        crop.size = QSize(320, 240);
        crop.cropLeft = 40;
        crop.cropTop = 30;
        crop.cropRight = 280;
        crop.cropBottom = 210;
        // At half scale the crop edges land at x 20 and 140 and at y 15 and 105.
        QImage view = plain(QSize(160, 120), Qt::red); // half the clip's size
        drawEditMarks(view, crop);
        int onTheRectangle = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                if (view.pixelColor(x, y) != QColor(Qt::white))
                    continue;
                // A white pixel counts as part of the rectangle when it is within one pixel of a
                // scaled edge and inside that edge's span, which allows for line width and
                // rounding.
                const bool onAnEdge =
                    ((std::abs(x - 20) <= 1 || std::abs(x - 140) <= 1) && y >= 14 && y <= 106) ||
                    ((std::abs(y - 15) <= 1 || std::abs(y - 105) <= 1) && x >= 19 && x <= 141);
                QVERIFY2(onAnEdge, qPrintable(QString("%1,%2").arg(x).arg(y)));
                ++onTheRectangle;
            }
        // Over 100 white pixels rules out a pass where nearly nothing is drawn, and the red centre
        // shows the inside is left unfilled.
        QVERIFY(onTheRectangle > 100);
        QCOMPARE(view.pixelColor(80, 60), QColor(Qt::red));
    }

    void iconSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("icon");
        // A landscape picture is bounded to 127 wide: 1080 × 127 / 1920 = 71.4, which rounds down
        // to 71, and 640x480 gives 95.25, which becomes 95.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(127, 71);
        QTest::newRow("640x480") << QSize(640, 480) << QSize(127, 95);
        // Upright and square pictures are bounded to 77 high instead: 720 × 77 / 1280 = 43.3,
        // which gives 43.
        QTest::newRow("720x1280 upright") << QSize(720, 1280) << QSize(43, 77);
        QTest::newRow("square is upright") << QSize(500, 500) << QSize(77, 77);
        // 10 × 127 / 10000 rounds to 0, and each side is raised to at least 1 pixel.
        QTest::newRow("a thin strip keeps a pixel") << QSize(10000, 10) << QSize(127, 1);
        QTest::newRow("a thin column keeps a pixel") << QSize(10, 10000) << QSize(1, 77);
    }
    void iconSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, icon);
        QCOMPARE(snapshotIconSize(picture), icon);
    }

    void scriptMemo_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // The memo holds one filter per line; the stored text puts a "," before each filter and
        // drops blank or space-only lines. Showing the stored text again splits it back into
        // lines.
        QTest::newRow("two filters") << "scale=160:120\neq=contrast=2"
                                     << ",scale=160:120,eq=contrast=2"
                                     << "scale=160:120\neq=contrast=2";
        QTest::newRow("blank lines are skipped") << "hflip\n\n   \nvflip\n"
                                                 << ",hflip,vflip"
                                                 << "hflip\nvflip";
        // An empty memo stores an empty text, and an empty stored text shows an empty memo.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void scriptMemo()
    {
        QFETCH(QString, memo);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QCOMPARE(scriptFilterText(memo), stored);
        QCOMPARE(scriptMemoText(stored), shown);
        // A text stored without the leading "," loses nothing.
        QCOMPARE(scriptMemoText("hflip,vflip"), QString("hflip\nvflip"));
    }

    // Every picture and sound setting the operator can give a channel comes back from its
    // clip: the table covers every filter column the channel holds.
    void savedSettingsComeBack()
    {
        // The clip is 160x120, so every crop and corner value below fits inside its picture.
        Show show;
        const int clip = show.add(media("clip_6s.mp4")); // 160x120
        // Each pair is a clip column and a value for it that is not its default, so a save that
        // loses a value shows up when it is read back.
        const QList<std::pair<const char*, QVariant>> values = {{"crop", 1},
                                                                {"cropx", 8},
                                                                {"cropy", 6},
                                                                {"cropw", 150},
                                                                {"croph", 110},
                                                                {"brightness", -0.3},
                                                                {"saturation", 2.7},
                                                                {"hue", -0.3 * M_PI},
                                                                {"ruota", 2},
                                                                {"color", 1},
                                                                {"rs", 0.11},
                                                                {"gs", -0.29},
                                                                {"bs", 0.57},
                                                                {"rm", -0.58},
                                                                {"gm", 0.03},
                                                                {"bm", -1.0},
                                                                {"rh", 1.0},
                                                                {"gh", 0.07},
                                                                {"bh", -0.14},
                                                                {"blur", 1},
                                                                {"croma", 3},
                                                                {"cromaLR", 7},
                                                                {"perspective", 0},
                                                                {"x0", 5},
                                                                {"y0", 4},
                                                                {"x1", 155},
                                                                {"y1", 3},
                                                                {"x2", 2},
                                                                {"y2", 117},
                                                                {"x3", 158},
                                                                {"y3", 119},
                                                                {"rotation", 1},
                                                                {"angle", 89 * M_PI / 180},
                                                                {"filtro", ",hflip,eq=gamma=1.2"},
                                                                {"opacity", 201}};
        // The covered list must name every clip-table column of the filter group that is tied to a
        // channel member, so a new filter column makes this check fail until it is added here.
        QStringList covered;
        for (const auto& [column, value] : values)
            covered.append(column);
        for (const ClipColumn& column : clipTableColumns())
            if (column.group == ClipColumn::Group::Filter &&
                !std::holds_alternative<std::monostate>(column.member))
                QVERIFY2(covered.contains(column.name), column.name);

        QStringList assignments;
        QVariantList parameters;
        for (const auto& [column, value] : values) {
            // Builds one quoted-column assignment per value, bound in the same order as the
            // parameters.
            assignments.append(QStringLiteral(R"("%1" = ?)").arg(column));
            parameters.append(value);
        }
        // Writes the values straight into the show before loading, so the channel takes them from
        // the clip.
        show.set(clip, assignments.join(", "), parameters);
        show.load(1, clip);
        // Copied by value so that later changes to the channel cannot alter this baseline.
        const ClipSettings loaded = show.main->state().clipSettings[1];
        // Loading shows them in the panel, whose bars must not move them.
        show.click("btnLayerB");
        show.click("btnLayerA");
        const ClipSettings reloaded = show.main->state().clipSettings[1];

        // Stored elsewhere meanwhile; "SAVE TO CLIP" writes the channel's values back.
        show.set(clip, R"("crop" = 0, "cropx" = 0, "hue" = 0, "angle" = 0, "filtro" = NULL,
            "bm" = 0, "opacity" = 255)");
        // The save runs against values just overwritten in the database, so the read-back below
        // proves the channel's own values were written.
        show.click("btnSaveClipA");
        QTRY_VERIFY(show.child<QLabel>("savedA")->isVisible());
        for (const auto& [column, value] : values) {
            const QVariant stored = show.fixture.scalar(
                QStringLiteral(R"(select "%1" from "playlist" where "codice" = ?)").arg(column),
                {clip});
            // Doubles are compared within 1e-9 because they make a round trip through the
            // database; everything else is compared as text.
            if (value.typeId() == QMetaType::Double)
                QVERIFY2(std::abs(stored.toDouble() - value.toDouble()) < 1e-9,
                         qPrintable(QString("%1: %2").arg(column, stored.toString())));
            else
                QVERIFY2(stored.toString() == value.toString(),
                         qPrintable(QString("%1: %2").arg(column, stored.toString())));
        }
        show.load(1, clip);
        const ClipSettings again = show.main->state().clipSettings[1];
        // Both the settings after the panel redraw and those after a fresh load must match the
        // first load, and opacity must still read 201 and not the 255 written in between.
        for (const ClipSettings* settings : {&reloaded, &again}) {
            QCOMPARE(settings->FHue, loaded.FHue);
            QCOMPARE(settings->FBrightness, loaded.FBrightness);
            QCOMPARE(settings->FSaturation, loaded.FSaturation);
            QCOMPARE(settings->FAngle, loaded.FAngle);
            QCOMPARE(settings->Fbs, loaded.Fbs);
            QCOMPARE(settings->FCropW, loaded.FCropW);
            QCOMPARE(settings->Fx3, loaded.Fx3);
            QCOMPARE(settings->FFiltro, loaded.FFiltro);
            QCOMPARE(settings->FAlpha, 201);
        }
        // The stored angle of 89° in radians shows as 89 in the box, and the stored filter text
        // shows in memo form, one filter per line.
        QCOMPARE(show.child<QSpinBox>("rotateValue")->value(), 89);
        QCOMPARE(show.child<QSlider>("h")->value(), 30);
        QCOMPARE(show.child<QPlainTextEdit>("mFiltro")->toPlainText(),
                 QString("hflip\neq=gamma=1.2"));
    }

    void saveToClipStoresTheChannelsSwitches()
    {
        Show show;
        // Channel 2 is loaded before channel 1, so A ends up selected; the B buttons must still
        // act on B's own clip.
        const QList<int> clips = show.add({media("clip_6s.mp4"), media("clip_vp9.webm")});
        show.load(2, clips[1]);
        show.load(1, clips[0]);
        // Player A is selected; B's button saves B's clip.
        show.click("btn169B");
        show.panel(2)->volumeSlider()->setValue(30);
        show.panel(2)->speedSlider()->setValue(-20);
        show.click("previewBoff");
        show.click("verticalFlipBon");
        QVERIFY(show.player(2)->VerticalFlip());
        show.click("chkDeinterlaceB");
        show.panel(2)->transitionTime()->setValue(7);
        show.click("btnSaveClipB");
        const auto stored = [&](const char* column, int clip) {
            return show.fixture
                .scalar(
                    QStringLiteral(R"(select "%1" from "playlist" where "codice" = ?)").arg(column),
                    {clip})
                .toString()
                .trimmed(); // a fixed-width text column comes back padded
        };
        QCOMPARE(stored("aspectratio", clips[1]), QString("16:9"));
        // The volume slider at 30 is stored as 70, so the column does not hold the slider's raw
        // value; speed is stored as set.
        QCOMPARE(stored("volume", clips[1]), QString("70"));
        QCOMPARE(stored("speed", clips[1]), QString("-20"));
        QCOMPARE(stored("preview", clips[1]), QString("0"));
        QCOMPARE(stored("vflip", clips[1]), QString("1"));
        QCOMPARE(stored("deinterlace", clips[1]), QString("1"));
        QCOMPARE(stored("trxtime", clips[1]), QString("7"));
        // Clip 0 on channel A keeps its unflipped value, which shows that saving B leaves A's clip
        // alone.
        QCOMPARE(stored("vflip", clips[0]), QString("0"));
        // Only the saving channel's "saved" label shows.
        QVERIFY(show.child<QLabel>("savedB")->isVisible());
        QVERIFY(!show.child<QLabel>("savedA")->isVisible());

        // The clip deleted meanwhile: nothing is written, and the operator is told so.
        QTRY_VERIFY_WITH_TIMEOUT(!show.child<QLabel>("savedB")->isVisible(), 3000);
        show.fixture.exec(R"(delete from "playlist" where "codice" = ?)", {clips[1]});
        // Answers the one message box with "OK" and records its text.
        ModalAnswers answers;
        answers.button("OK");
        show.click("btnSaveClipB");
        QCOMPARE(answers.seen.size(), 1);
        // The message names the channel's title and says the clip is gone; no label is shown, and
        // the level meters stay switched on.
        QVERIFY2(answers.seen.first().endsWith(
                     "was not saved: the clip \"" + show.main->engine().channel(2).title +
                     "\" is no longer in the show (changed at another seat)."),
                 qPrintable(answers.seen.first()));
        QVERIFY(!show.child<QLabel>("savedB")->isVisible());
        QVERIFY(show.main->levelMetersOn());
    }

    void snapshotStoresTheIcon()
    {
        Show show;
        const QList<int> clips = show.add({media("clip_h264.mp4"), media("tone.wav")});
        show.load(1, clips[0]);
        QTRY_VERIFY(!show.player(1)->CurrentFrame().isNull());
        // Clearing the stored frame first means any icon read back must come from this click.
        show.fixture.exec(R"(update "playlist" set "frame" = NULL where "codice" = ?)", {clips[0]});
        show.click("SpeedButton1");
        QImage icon;
        // The icon is stored as BMP bytes; a 4:3 picture gives 127x95, as in iconSizes.
        QVERIFY(icon.loadFromData(
            show.fixture.scalar(R"(select "frame" from "playlist" where "codice" = ?)", {clips[0]})
                .toByteArray(),
            "BMP"));
        QCOMPARE(icon.size(), QSize(127, 95));
        QVERIFY(show.child<QLabel>("savedA")->isVisible());

        // Sound alone: no picture, the stored icon stays as it was.
        show.load(2, clips[1]);
        QTRY_COMPARE(show.label("pausedB"), QString("PAUSED"));
        // A known stored value on the sound-only clip; it must survive the click, since there is
        // no picture to store.
        show.fixture.exec(R"(update "playlist" set "frame" = 'kept' where "codice" = ?)",
                          {clips[1]});
        show.click("SpeedButton1");
        QCOMPARE(
            show.fixture.scalar(R"(select "frame" from "playlist" where "codice" = ?)", {clips[1]})
                .toByteArray(),
            QByteArray("kept"));
        // Nothing was saved, so no "saved" label shows for B.
        QVERIFY(!show.child<QLabel>("savedB")->isVisible());
    }

    void cropAndPerspectiveNeverBothOn()
    {
        Show show;
        const int clip = show.add(media("clip_h264.mp4"));
        show.load(1, clip);
        // Held by reference, so each check reads the channel's live settings after every click.
        const ClipSettings& s = show.main->state().clipSettings[1];
        show.click("btnPerspective");
        QCOMPARE(s.FPerspective, 1);
        // Turning perspective on installs the player's picture hook, and turning it off removes it
        // again.
        QVERIFY(show.player(1)->VideoHook());
        // While perspective is on, the crop button stays unchecked and crop stays 0, and the same
        // holds the other way round.
        show.click("btnCrop");
        QVERIFY(!show.child<QPushButton>("btnCrop")->isChecked());
        QCOMPARE(s.FCrop, 0);
        show.click("btnPerspective");
        QCOMPARE(s.FPerspective, 0);
        QVERIFY(!show.player(1)->VideoHook());
        show.click("btnCrop");
        QCOMPARE(s.FCrop, 1);
        show.click("btnPerspective");
        QVERIFY(!show.child<QPushButton>("btnPerspective")->isChecked());
        QCOMPARE(s.FPerspective, 0);
        // A crop switched on without edges uses the whole 320x240 picture at 0,0.
        QVERIFY(show.player(1)->VideoFilters().contains("crop=w=320:h=240:x=0:y=0"));
    }

    void applyingKeepsThePositionAndTurnsThePicture()
    {
        Show show;
        // Positions are in microseconds: 2500000 is 2.5 s, and 80000 is two pictures at 25 a
        // second.
        const int clip = show.add(media("clip_6s.mp4")); // 160x120, 25 pictures a second
        show.stageActive();
        show.load(1, clip, true);
        TFFPlayer* player = show.player(1);
        // Halfway between two key frames (one a second): the position is not one of theirs.
        QTRY_VERIFY(player->CurrentPTS() > 2500000);
        // Counts from here on how often channel 1's clip is opened again.
        const int* openings = show.countOpenings(1);
        // With "PLAY AFTER LOAD" released, a re-opening ends paused, which the paused case below
        // relies on.
        show.child<QPushButton>("chkPlayAfterLoad")->setChecked(false);

        // Playing: turned from the next picture on, neither stopped nor moved.
        int64_t before = player->CurrentPTS();
        QElapsedTimer clock;
        clock.start();
        show.click("btnRuota1"); // 90°
        // Turned by 90° the 160x120 picture becomes 120x160.
        QTRY_COMPARE(player->CurrentFrame().size(), QSize(120, 160));
        const int64_t moved = player->CurrentPTS() - before;
        // The position may advance only by the time that passed plus two pictures; a jump or a
        // rewind past that means it was moved.
        QVERIFY2(moved >= 0 && moved <= clock.elapsed() * 1000 + 80000,
                 qPrintable(QString::number(moved)));
        QCOMPARE(*openings, 0);
        QCOMPARE(player->PlayState(), psPlay);
        QCOMPARE(show.main->state().clipSettings[1].FRuota, 1);

        // Paused: opened again at the same picture, still paused ("PLAY AFTER LOAD" released),
        // and the layer keeps its picture meanwhile.
        show.click("btnPauseA");
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        before = player->CurrentPTS();
        VideoSurface* surface = show.layer(1)->surface();
        bool darkened = false;
        // Wraps the player's state callback to note whether the layer ever stopped showing its
        // picture during the re-opening; the wrapped one still runs first.
        const auto forward = player->OnState;
        player->OnState = [&](TFFPlayer* sender, TPlayState state) {
            forward(sender, state);
            darkened = darkened || !surface->showsPicture();
        };
        // Paused, the turn is applied by opening the clip again exactly once, landing within two
        // pictures of where it was.
        show.click("btnRuota0");
        QCOMPARE(*openings, 1);
        QTRY_COMPARE(player->CurrentFrame().size(), QSize(160, 120));
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        QTRY_VERIFY(std::abs(player->CurrentPTS() - before) <= 80000);
        QVERIFY(!darkened);
        // Turning back to 0° stores 4 as the channel's rotation value, not 0.
        QCOMPARE(show.main->state().clipSettings[1].FRuota, 4);
        QVERIFY(show.main->state().handlersArmed);
        // Restores the callback, because the wrapper holds references to locals of this function.
        player->OnState = forward;

        // The panel's numbers do not reach the console's keys: Space types, loads nothing.
        show.click("btnCrop");
        QCOMPARE(*openings, 2);
        auto* cx = show.child<QSpinBox>("cx");
        QApplication::setActiveWindow(show.main);
        cx->setFocus();
        QTRY_VERIFY(cx->hasFocus());
        QTest::keyClick(cx, Qt::Key_Space);
        // Still 2: the Space key went to the focused box and did not reach the console's load
        // shortcut.
        QCOMPARE(*openings, 2);
    }

    // At the end of a clip there is no picture at or after the position: the last one shows.
    void reopeningAtTheEndShowsTheLastPicture()
    {
        Show show;
        const int clip = show.add(media("clip_h264.mp4"));
        show.load(1, clip, true);
        // Plays the clip to its end, allowing up to 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(show.player(1)->PlayState(), psEnd, 5000);
        show.child<QPushButton>("chkPlayAfterLoad")->setChecked(false);
        // Switching colour on opens the clip again at the end position.
        show.click("btnColor");
        QCOMPARE(show.main->state().clipSettings[1].FColor, 1);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        // The re-opening pauses first, then goes back to where the clip was: on a busy
        // machine that takes a moment.
        QTRY_VERIFY(show.player(1)->CurrentPTS() > 1800000);
        QVERIFY(!show.player(1)->CurrentFrame().isNull());
    }

    void aRefusedFilterTextKeepsTheClipOnAir()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.stageActive();
        show.load(1, clip, true);
        TFFPlayer* player = show.player(1);
        // Waits for half a second of play so that a stop or restart would show in the position.
        QTRY_VERIFY(player->CurrentPTS() > 500000);
        // The current filter graph, which a refused text must leave unchanged.
        const QString graph = player->VideoFilters();
        const int* openings = show.countOpenings(1);
        auto* memo = show.child<QPlainTextEdit>("mFiltro");
        memo->setPlainText("hflip\nnosuchfilter=1");
        ModalAnswers answers;
        answers.button("OK");
        // The bad filter is refused before any re-opening: one message names it, the graph and the
        // stored filter stay as they were, and the memo keeps the text.
        show.click("btnScriptApply");
        QCOMPARE(answers.seen.size(), 1);
        QVERIFY2(answers.seen.first().contains("nosuchfilter"), qPrintable(answers.seen.first()));
        QCOMPARE(*openings, 0);
        QCOMPARE(player->VideoFilters(), graph);
        QCOMPARE(show.main->state().clipSettings[1].FFiltro, QString());
        QCOMPARE(memo->toPlainText(), QString("hflip\nnosuchfilter=1")); // to be corrected
        const int64_t playing = player->CurrentPTS();
        // At least 200 ms more of play shows the clip kept running after the refusal.
        QTRY_VERIFY(player->CurrentPTS() > playing + 200000);

        // Corrected, with a blank line between: applied as the clip plays.
        memo->setPlainText("hflip\n\nvflip");
        show.click("btnScriptApply");
        QCOMPARE(*openings, 0);
        QCOMPARE(show.main->state().clipSettings[1].FFiltro, QString(",hflip,vflip"));
        QVERIFY(player->VideoFilters().endsWith(",hflip,vflip"));
        QVERIFY(player->LastError().isEmpty());
        // A real "STOP" still shows the layer's own colour.
        VideoSurface* surface = show.layer(1)->surface();
        // Stopping the channel takes the picture off the surface.
        QVERIFY(surface->showsPicture());
        show.click("btnStopA");
        QVERIFY(!surface->showsPicture());
    }

    void liveRotationTurnsLikeAnOpening()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(1, clip, true);
        QTRY_VERIFY(show.player(1)->CurrentPTS() > 300000);
        // Live rotation adds a rotate filter that turns at 0.00·π per second until an angle is
        // set.
        show.click("btnRotation");
        QVERIFY(show.player(1)->VideoFilters().contains(",rotate=0.00*PI*t:bilinear=0"));
        const int* openings = show.countOpenings(1);
        LogCapture log;
        show.child<QSpinBox>("rotateValue")->setValue(45);
        // The slider runs inverted against the box: 45 in the box sets the slider to 720 - 45.
        QCOMPARE(show.child<QSlider>("changeRotation")->value(), 720 - 45);
        QCOMPARE(show.main->state().clipSettings[1].FAngle, 45 * M_PI / 180);
        // The new angle goes to the running rotate filter as a command; 0.79 is 45° in radians
        // (π/4 ≈ 0.785) with two decimals.
        QVERIFY(!log.containing("target:rotate cmd:a arg:0.79*PI*t").isEmpty());
        QVERIFY(log.containing("failed").isEmpty());
        // "RESET": the angle back to 0.
        show.click("btnRotationReset");
        QCOMPARE(show.main->state().clipSettings[1].FAngle, 0.0);
        QVERIFY(show.player(1)->VideoFilters().contains(",rotate=0.00*PI*t:bilinear=0"));
        QCOMPARE(*openings, 0);
    }

    // A filter change on a clip on air keeps it playing, whatever it went through before: the
    // pictures go on, turned from the change on.
    void aFilterChangeKeepsAPlayingClipPlaying_data()
    {
        // Each row says what the clip went through before the turn: plain play, a seek, a
        // dissolve, or its chained next clip being opened ahead.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("loops"); // passes of the clip before the change
        QTest::newRow("before its first loop") << "play" << 0;
        QTest::newRow("after a loop") << "play" << 1;
        QTest::newRow("after three loops") << "play" << 3;
        QTest::newRow("sought after a loop") << "seek" << 1;
        QTest::newRow("dissolving after a loop") << "dissolve" << 1;
        QTest::newRow("its next clip being opened ahead") << "next clip" << 0;
    }
    void aFilterChangeKeepsAPlayingClipPlaying()
    {
        QFETCH(QString, before);
        QFETCH(int, loops);
        // The chained row uses a four-second clip whose status hands on to the one-second clip;
        // the other rows loop the one-second clip.
        const bool chain = before == "next clip";
        Show show;
        show.stageActive();
        // A second of 25 numbered pictures that loops; four seconds that chain to it.
        const QList<int> clips =
            show.add({media(chain ? "numbered_3.mp4" : "numbered_1.mp4"), media("numbered_1.mp4")});
        show.set(clips[0], R"("status" = ?)", {chain ? "NEXT CLIP" : "LOOP"});
        LayerPaints paints(show.layer(1)->surface());
        // A pass ends each time a painted picture's number is lower than the one before, so the
        // count is the number of wraps seen.
        const auto passes = [&paints] {
            int count = 0, previous = -1;
            for (const LayerPaints::Paint& paint : paints.paints)
                if (paint.number) {
                    count += paint.number->number < previous;
                    previous = paint.number->number;
                }
            return count;
        };
        show.load(1, clips[0], true);
        show.child<QPushButton>("chkPlayAfterLoad")->setChecked(false); // a re-opening pauses
        // In the middle of a pass; the chain's next clip is opened ahead after one second.
        QTRY_VERIFY_WITH_TIMEOUT(passes() >= loops && paints.lastNumber() >= (chain ? 30 : 5),
                                 4000 * (loops + 1));
        // Seeking moves to half of the bar's range; the dissolve uses a long transition so that it
        // is still running at the turn.
        if (before == "seek") {
            PositionBar* bar = show.panel(1)->positionBar();
            bar->setValue(bar->maximum() / 2);
        } else if (before == "dissolve") {
            show.panel(1)->transitionTime()->setValue(20); // ten seconds
            show.click("btnDissolve");
            QVERIFY(show.mixer().dissolving(1));
        }

        // Drops the paints recorded so far, so only pictures after the turn are counted.
        paints.restart();
        show.click("btnRuota1"); // 90°
        // Counts portrait pictures whose number differs from the previous one's, so ten steps mean
        // the turned pictures really advance and do not repeat one frame.
        const auto turnedSteps = [&paints] {
            int steps = 0, previous = -1;
            for (const LayerPaints::Paint& paint : paints.paints)
                if (paint.number && paint.size.width() < paint.size.height() &&
                    std::exchange(previous, paint.number->number) != paint.number->number)
                    ++steps;
            return steps;
        };
        QTRY_VERIFY2_WITH_TIMEOUT(turnedSteps() >= 10, qPrintable(paints.texts().join(' ')), 10000);
        // The channel must still report "PLAYING" after the turn.
        QCOMPARE(show.label("pausedA"), QString("PLAYING"));
        QCOMPARE(show.main->state().clipSettings[1].FRuota, 1);
        // In the chained row, pictures labelled "1:" with a number of at least 10 must also be
        // presented after the turn.
        if (chain) // and the chain goes on to its next clip
            QTRY_VERIFY_WITH_TIMEOUT(std::any_of(paints.presented.begin(), paints.presented.end(),
                                                 [](const QString& picture) {
                                                     return picture.startsWith("1:") &&
                                                            picture.mid(2).toInt() >= 10;
                                                 }),
                                     10000);
    }

    void perspectiveMasksReachTheLayer()
    {
        Show show;
        const int clip = show.add(media("red.png"));
        show.stageActive();
        show.load(1, clip, true);
        // The red still picture is grabbed from the layer and scaled to 160x120; the red pixels
        // are then counted.
        OutputWindow* layer = show.layer(1);
        VideoSurface* surface = layer->surface();
        QTRY_VERIFY(surface->presentedCount() > 0);
        const auto redPixels = [&] {
            return countOf(surface->grab().toImage().scaled(160, 120),
                           [](const QColor& c) { return near(c, 255, 0, 0); });
        };
        QTRY_VERIFY(redPixels() > 1000);
        // The full red count, against which the masked counts are compared.
        const int whole = redPixels();

        // Corners pulled in by a quarter each way: a quarter of the picture is left.
        show.click("btnPerspective");
        // Corners at 80..240 by 60..180 keep half the width and half the height, so a quarter of
        // the area, give or take 5 percent.
        const int corners[8] = {80, 60, 240, 60, 80, 180, 240, 180};
        const char* numbers[8] = {"tx0", "ty0", "tx1", "ty1", "tx2", "ty2", "tx3", "ty3"};
        for (int i = 0; i < 8; ++i)
            show.child<QSpinBox>(numbers[i])->setValue(corners[i]);
        show.click("btnPerspectiveApply");
        QVERIFY(show.player(1)->VideoHook());
        QTRY_VERIFY2(std::abs(redPixels() - whole / 4) < whole / 20,
                     qPrintable(QString("%1 of %2").arg(redPixels()).arg(whole)));

        // Editing shows the outline in the channel's preview; the layer keeps its masks.
        show.click("btnPerspectivePreview");
        // The channel's preview shows the edit outline as more than 50 white pixels, while the
        // layer's red count stays at a quarter.
        auto* preview = show.child<QLabel>("splittedA");
        QTRY_VERIFY(countOf(preview->pixmap().toImage(),
                            [](const QColor& c) { return near(c, 255, 255, 255); }) > 50);
        QVERIFY(std::abs(redPixels() - whole / 4) < whole / 20);

        // Back at the picture's corners: the picture is whole again.
        show.click("btnPerspectivePreview");
        show.click("btnPerspectiveReset");
        QTRY_VERIFY(std::abs(redPixels() - whole) < whole / 20);
    }

    // "EDIT" of the crop shows the whole picture with the rectangle in the channel's preview;
    // the layer on air stays as it is until "APPLY".
    void cropEditLeavesTheLayerAsItIsUntilApply()
    {
        Show show;
        const int clip = show.add(media("red.png")); // 320x240
        show.stageActive();
        show.load(1, clip, true);
        VideoSurface* surface = show.layer(1)->surface();
        QTRY_VERIFY(surface->presentedCount() > 0);
        const auto white = [](const QImage& picture) {
            return countOf(picture, [](const QColor& c) { return near(c, 255, 255, 255); });
        };
        show.click("btnCrop");
        // The boxes hold left, top, right and bottom edges, so 40,30,280,210 gives a crop of
        // 240x180.
        const char* numbers[4] = {"cx", "cy", "cw", "ch"};
        const auto setEdges = [&](const QList<int>& edges) {
            for (int i = 0; i < 4; ++i)
                show.child<QSpinBox>(numbers[i])->setValue(edges.at(i));
        };
        setEdges({40, 30, 280, 210});
        show.click("btnCropApply");
        QTRY_COMPARE(show.player(1)->CurrentFrame().size(), QSize(240, 180));
        // Counts openings from after the applied crop, so that the edit steps below must open
        // nothing.
        const int* opened = show.countOpenings(1);

        // "EDIT", and the rectangle moved to the whole picture: seen in the preview only.
        show.click("btnBox");
        // Edges set to the whole picture during the edit change only the preview: its centre stays
        // red and uncropped, while the player keeps the old 240x180 crop and filter.
        setEdges({0, 0, 320, 240});
        auto* preview = show.child<QLabel>("splittedA");
        QTRY_VERIFY(white(preview->pixmap().toImage()) > 50);
        const QImage edited = preview->pixmap().toImage();
        QVERIFY(near(edited.pixelColor(edited.rect().center()), 255, 0, 0)); // uncropped
        QCOMPARE(*opened, 0);
        QCOMPARE(show.player(1)->CurrentFrame().size(), QSize(240, 180));
        QVERIFY(show.player(1)->VideoFilters().contains("crop=w=240:h=180:x=40:y=30"));
        // No outline reaches the layer on air, and channel 2's player gains no hook from A's edit.
        QCOMPARE(white(surface->grab().toImage()), 0);
        QVERIFY(!show.player(2)->VideoHook());

        // "APPLY": the new crop on air, the edit view gone.
        show.click("btnCropApply");
        QVERIFY(!show.child<QPushButton>("btnBox")->isChecked());
        QCOMPARE(white(preview->pixmap().toImage()), 0);
        QVERIFY(show.player(1)->VideoFilters().contains("crop=w=320:h=240:x=0:y=0"));
        QTRY_COMPARE(show.player(1)->CurrentFrame().size(), QSize(320, 240));
        QCOMPARE(white(surface->grab().toImage()), 0);
    }

    void metersFollowTheSound_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        // The sound files give a constant level: half scale on both sides, or half scale on the
        // left and silence on the right.
        QTest::newRow("half scale both sides") << "dc.wav" << 50 << 50;
        QTest::newRow("left only") << "dc_left.wav" << 50 << 0;
    }
    void metersFollowTheSound()
    {
        QFETCH(QString, file);
        QFETCH(int, left);
        QFETCH(int, right);
        Show show;
        const int clip = show.add(media(file));
        // The clip is loaded on channel 2, so its meters bL and bR move, while A's meter aL stays
        // at 0.
        show.load(2, clip, true);
        auto* meterLeft = show.child<QProgressBar>("bL");
        auto* meterRight = show.child<QProgressBar>("bR");
        QTRY_COMPARE(meterLeft->value(), left);
        QCOMPARE(meterRight->value(), right);
        QCOMPARE(show.child<QProgressBar>("aL")->value(), 0);
    }
};

// Builds the test application and runs every private slot above in order, data functions included.
QTEST_MAIN(TestFilterPanel)
#include "test_filter_panel.moc"
