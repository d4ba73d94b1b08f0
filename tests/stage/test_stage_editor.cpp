// The stage editor on the real console, driven with mouse events; the desktop's screens are a
// fake with two monitors (one output with one mode is all this machine has).
#include "stage/stage_editor.h"
#include "stage/stage_exchange.h"
#include "support/modal_answers.h"
#include "support/started_console.h"
#include "ui/dataset_grid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Stands in for the desktop's screens: it lists two fixed monitors, records every mode change
// asked of it and answers each one with whatever `refusal` holds at that moment.
struct FakeScreens : DisplayScreens {
    // The editor lists these as "Screen n.1 - 1920x1080 (primary)" and "Screen n.2 - 1280x720", in
    // this order.
    QList<Monitor> list = {{"HDMI-1", 1920, 1080, true}, {"HDMI-2", 1280, 720, false}};
    // Each call is appended, in order, whether or not it is refused, so the SET test can count the
    // calls and read back the output name and size that were asked for.
    QList<std::tuple<QString, int, int>> changes;
    QString refusal; // what the X server says to the next change; empty: done
    QList<Monitor> monitors() const override { return list; }
    // Always true, so the editor's SET button goes on to call changeMode instead of stopping
    // early.
    bool canChangeMode() const override { return true; }
    QString changeMode(const QString& output, int width, int height) override
    {
        // Recorded before the answer is returned, so a refused change still counts in `changes`.
        changes.append({output, width, height});
        return refusal;
    }
};

// The stage "Main" (1920 x 1080) with layer A at 100, 40, 1000 x 700 and layer B at 0, 0,
// 1280 x 720; a second stage "Side" on air when a test takes it.
void seedStages(const ShowFixture& fixture)
{
    // The update has no where clause, so it sets both layers on every row already in "layout". It
    // runs before "Side" is inserted, so "Side" keeps the values given below.
    fixture.exec(R"(update "layout" set "aleft" = 100, "atop" = 40, "awidth" = 1000,
        "aheigth" = 700, "bleft" = 0, "btop" = 0, "bwidth" = 1280, "bheigth" = 720)");
    fixture.insertStage({"Side", 5, 800, 600, 0,   0,        255, 0, 0, 0, 0, 400, 300,
                         65280,  0, 0,   200, 100, 16711680, 1,   0, 0, 3, 0, 3,   0});
}

struct Editor : StartedConsole {
    // Owned by Editor once construction is done and deleted in its destructor; the console only
    // ever holds a ForwardingScreens that refers to this object.
    FakeScreens* screens;

    // The base class is built first, so `services(fake)` reads the fake through its reference
    // while `fake` still owns it; only then does `release()` hand ownership to `screens`. Changing
    // this order would leave `services` with an empty pointer.
    explicit Editor(std::unique_ptr<FakeScreens> fake = std::make_unique<FakeScreens>())
        : StartedConsole(seedStages, services(fake))
        , screens(fake.release())
    {
        child<QPushButton>("btnLayerSetup")->click(); // the first stage, "Main"
        // Opening the editor may not be immediate, so this polls until the window shows.
        QTRY_VERIFY(editor()->isVisible());
    }
    // Takes the pointer by reference so that it does not take ownership: the console gets a
    // forwarder, and the caller keeps the fake.
    static PlatformServices services(std::unique_ptr<FakeScreens>& fake)
    {
        PlatformServices services;
        // The forwarder keeps a reference to `*fake`, so tests can change `list` or `refusal`
        // after the console has started and the console sees the change.
        services.screens.reset(new ForwardingScreens(*fake));
        return services;
    }
    // The console owns its screens; the test keeps the fake they forward to.
    struct ForwardingScreens : DisplayScreens {
        FakeScreens& fake;
        explicit ForwardingScreens(FakeScreens& to)
            : fake(to)
        {
        }
        QList<Monitor> monitors() const override { return fake.monitors(); }
        bool canChangeMode() const override { return fake.canChangeMode(); }
        QString changeMode(const QString& o, int w, int h) override
        {
            return fake.changeMode(o, w, h);
        }
    };
    // Frees the fake that the constructor took out of its argument.
    ~Editor() { delete screens; }

    // The editor is looked up by its window name on each call rather than stored, so every helper
    // below acts on whichever editor window the console has at that moment.
    StageEditor* editor() const { return static_cast<StageEditor*>(console->window("layersetup")); }
    template <class W> W* part(const char* name) const
    {
        // Searches every descendant of the editor, not only its direct children.
        auto* found = editor()->findChild<W*>(name);
        // A missing widget aborts the run with its name rather than returning null, so a renamed
        // widget fails at once with a clear message.
        if (!found)
            qFatal("no editor widget %s", name);
        return found;
    }
    QWidget* widget(const char* name) const { return part<QWidget>(name); }
    int spinValue(const char* name) const { return part<QSpinBox>(name)->value(); }
    // The record the editor edits in place; tests read layer positions and sizes from here.
    const StageRecord& stage() const { return main->currentStage.schermi; }
};

// Coordinates are local to `widget`; the press and the release go to the same widget, so a drag
// can end outside it, as on the left edge below.
void drag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget, button, {}, from);
    // Built by hand so that the move carries the held button in its buttons state; the editor can
    // then tell a drag from a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                     button, {});
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, button, {}, to);
}
} // namespace

class TestStageEditor : public QObject {
    Q_OBJECT
private slots:
    void theWorkspaceDrawsTheStageToScale()
    {
        Editor e;
        QCOMPARE(e.part<QLabel>("nomelayout2")->text(), QString("Main"));
        // The zoom slider's starting value of 4 is shown as a ratio.
        QCOMPARE(e.part<QLabel>("ztesto")->text(), QString("1:4"));
        // sx 1920 at zoom 4 from dx 20: the outline is 480 wide at 20; aleft 100 → 45.
        QCOMPARE(e.widget("sfondo")->geometry(), QRect(20, 20, 480, 270));
        // atop 40 at zoom 4 adds 10 to the offset of 20, giving 30; the size is 1000 / 4 by 700 /
        // 4, that is 250 x 175.
        QCOMPARE(e.widget("pa")->geometry(), QRect(45, 30, 250, 175));
        // The outline sits exactly over the stage rectangle when the offsets are zero.
        QCOMPARE(e.widget("offset")->geometry(), QRect(20, 20, 480, 270));
        // A 1000 x 700 layer is no preset; 1280 x 720 is.
        QCOMPARE(e.part<QComboBox>("dsize")->currentIndex(), -1);
        QCOMPARE(e.part<QComboBox>("dSizeB")->currentText(), QString("1280x720"));
        // Zoom 2 draws it twice as large.
        e.part<QSlider>("zoom")->setValue(2);
        QCOMPARE(e.widget("sfondo")->size(), QSize(960, 540));
        // 20 + 100 / 2 = 70 and 20 + 40 / 2 = 40.
        QCOMPARE(e.widget("pa")->pos(), QPoint(70, 40));
    }

    // Each row repeats the whole drag-and-resize sequence, so all three mouse buttons are held to
    // the same results.
    void dragAndResizeWithTheMouse_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left button") << int(Qt::LeftButton);
        QTest::newRow("middle button") << int(Qt::MiddleButton);
        QTest::newRow("right button") << int(Qt::RightButton);
    }
    void dragAndResizeWithTheMouse()
    {
        QFETCH(int, button);
        const auto with = Qt::MouseButton(button);
        Editor e;
        QWidget* pa = e.widget("pa");
        // Its left edge from 45 to 33: aleft (33 - 20) x 4; its top from 30 to 40: atop 80.
        drag(pa, {10, 10}, {-2, 20}, with);
        QCOMPARE(pa->pos(), QPoint(33, 40));
        QCOMPARE(e.stage().aleft, 52);
        QCOMPARE(e.stage().atop, 80);
        QCOMPARE(e.spinValue("ax"), 52);
        QCOMPARE(e.part<QTabWidget>("pagina")->currentIndex(), 1); // "Layer A"
        // Selecting the layer by dragging it is what makes its resize handles show.
        QVERIFY(e.widget("handle3")->isVisible());

        // The right-hand handle pulled onto the panel's second column: 2 pixels wide, which
        // is 8 on the stage, and a layer is at least 10 wide.
        QWidget* right = e.widget("handle3");
        // The target is worked out in workspace coordinates and then mapped into the handle's own
        // coordinates, because `drag` takes points local to the widget it presses on.
        const QPoint target =
            right->mapFrom(e.widget("workspace"), QPoint(pa->x() + 1, right->y() + 2));
        drag(right, {2, 2}, target, with);
        // The panel follows the pointer down to 2 pixels, even though the stored width is raised
        // to the minimum.
        QCOMPARE(pa->width(), 2);
        QCOMPARE(e.stage().awidth, 10);
        QCOMPARE(e.spinValue("aw"), 10);
        QCOMPARE(e.stage().aleft, 52); // a resize moves no layer

        // A circular layer pulled wider is a circle of its new size at once.
        e.part<QGroupBox>("cShapeA")->findChildren<QRadioButton*>().at(2)->click(); // Circular
        const QPoint wider =
            right->mapFrom(e.widget("workspace"), QPoint(pa->x() + 120, right->y() + 2));
        drag(right, {2, 2}, wider, with);
        QCOMPARE(pa->width(), 121); // to the pointer, its column included
        // The mask is rebuilt for the new size; a mask left at the old size would have a smaller
        // bounding rectangle.
        QCOMPARE(pa->mask().boundingRect(), pa->rect());
    }

    void pagesPresetsLedAndOnePlayer()
    {
        Editor e;
        auto* presets = e.part<QComboBox>("dsize");
        // Emitting `activated` stands for a user's choice; setting the current index alone would
        // not emit it, and the editor would not react.
        emit presets->activated(presets->findText("1280x720"));
        QCOMPARE(e.stage().awidth, 1280);
        QCOMPARE(e.stage().aheigth, 720);
        // 1280 / 4 by 720 / 4.
        QCOMPARE(e.widget("pa")->size(), QSize(320, 180));

        e.part<QSpinBox>("tileX")->setValue(128);
        e.part<QSpinBox>("tileY")->setValue(128);
        e.part<QSpinBox>("wallX")->setValue(4);
        e.part<QSpinBox>("wallY")->setValue(3);
        e.part<QPushButton>("btnLedLayerA")->click();
        // The layer's size comes from tile size times wall count: 128 x 4 = 512 and 128 x 3 = 384.
        QCOMPARE(QSize(e.stage().awidth, e.stage().aheigth), QSize(512, 384));
        // This button sizes layer B from the same tile and wall fields.
        e.part<QPushButton>("btnLedLayer")->click();
        QCOMPARE(QSize(e.stage().bwidth, e.stage().bheigth), QSize(512, 384));

        auto* pages = e.part<QTabWidget>("pagina");
        // One player sets fullscreen, hides layer B's page, its panel and its LED button, and
        // renames layer A's tab and panel to cover both layers.
        e.part<QCheckBox>("chkOnePlayer")->click();
        QCOMPARE(e.stage().fullscreen, 1);
        QVERIFY(!pages->isTabVisible(2));
        QCOMPARE(pages->tabText(1), QString("Layer A/B"));
        QVERIFY(!e.widget("pb")->isVisible());
        QVERIFY(!e.widget("btnLedLayer")->isVisible());
        QCOMPARE(e.part<QLabel>("pa")->text(), QString("LAYER A/B"));
        e.part<QCheckBox>("chkOnePlayer")->click();
        // Unticking brings back the layer B page and the old tab name.
        QVERIFY(pages->isTabVisible(2));
        QCOMPARE(pages->tabText(1), QString("Layer A"));
    }

    // An empty field or a lone "-" keeps the value; a stage drawn 0 wide keeps the layer's size.
    void emptyFieldsAndAStageOfNoSize()
    {
        Editor e;
        auto* width = e.part<QLineEdit>("sfondow");
        // Both texts are refused, and the field is rewritten with the value it had.
        for (const char* text : {"", "-"}) {
            width->setText(text);
            emit width->editingFinished();
            QCOMPARE(e.main->currentStage.sx, 1920);
            QCOMPARE(width->text(), QString("1920"));
        }
        // Zero is taken as a size, so the stage outline is drawn 0 pixels wide.
        width->setText("0");
        emit width->editingFinished();
        QCOMPARE(e.main->currentStage.sx, 0);
        QCOMPARE(e.widget("sfondo")->width(), 0);
        QWidget* pa = e.widget("pa");
        // Clicking the layer selects it, which shows the handle dragged next.
        QTest::mouseClick(pa, Qt::LeftButton, {}, {5, 5});
        QWidget* right = e.widget("handle3");
        drag(right, {2, 2}, {40, 2});
        QCOMPARE(e.stage().awidth, 1000); // no scale to take a size from
    }

    void saveStageWritesItsRowOrSaysWhyNot()
    {
        Editor e;
        // Three edits from three pages go into the one row: bx becomes "bleft", latiA becomes
        // "alati" and sfondow becomes "sx".
        e.part<QSpinBox>("bx")->setValue(300);
        e.part<QSpinBox>("latiA")->setValue(6);
        auto* width = e.part<QLineEdit>("sfondow");
        width->setText("2560");
        emit width->editingFinished();
        // As used here, each queued button answers the next message box, and `seen` collects the
        // text of each box in turn.
        ModalAnswers answers;
        answers.button("OK");
        e.part<QPushButton>("btnSaveStage")->click();
        QCOMPARE(answers.seen, QStringList{"Stage saved."});
        // Reads one column straight from the database, so the test checks what was written rather
        // than what the editor holds.
        const auto column = [&](const char* name) {
            return e.fixture
                .scalar(
                    QStringLiteral(R"(select "%1" from "layout" where "nome" = 'Main')").arg(name))
                .toInt();
        };
        QCOMPARE(column("bleft"), 300);
        QCOMPARE(column("alati"), 6);
        QCOMPARE(column("sx"), 2560);
        QCOMPARE(column("ordine"), 1); // name and order stay
        // The console's own layout dataset still points at "Main" after saving.
        QCOMPARE(e.main->database().layoutdb1.text("nome"), QString("Main"));

        // Gone from another workstation: no success reported.
        e.fixture.exec(R"(delete from "layout" where "nome" = 'Main')");
        answers.seen.clear();
        answers.button("OK");
        e.part<QPushButton>("btnSaveStage")->click();
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.first(),
                 QString("The stage \"Main\" was not saved: the stage \"Main\" is no longer in "
                         "the show (changed at another seat)."));
    }

    void realTimeModeOnlyForTheStageOnAir()
    {
        Editor e;
        auto* realTime = e.part<QPushButton>("btnRealTime");
        realTime->click(); // the stage is not on air
        QVERIFY(!realTime->isChecked());

        // "Side" on air, "Main" in the editor.
        e.editor()->reject();
        auto* stages = e.child<DatasetGrid>("sceltalayout");
        // Row 1 of the grid is "Side"; btnScreen1 puts the selected stage on air.
        stages->setCurrentIndex(stages->model()->index(1, 0));
        e.child<QPushButton>("btnScreen1")->click();
        QCOMPARE(e.child<QLabel>("stageOnAir")->text(), QString("Side"));
        // Reopens the editor on row 0, "Main", while "Side" stays on air.
        stages->setCurrentIndex(stages->model()->index(0, 0));
        e.child<QPushButton>("btnLayerSetup")->click();
        ModalAnswers answers;
        answers.button("OK");
        realTime->click();
        QCOMPARE(answers.seen, QStringList{"Not applicable with another stage on air!"});
        QVERIFY(!realTime->isChecked());

        // Its own stage on air: every change reaches the output window.
        e.editor()->reject();
        // Puts the selected stage, "Main", on air, so real-time mode is now allowed.
        e.child<QPushButton>("btnStageTake")->click();
        e.child<QPushButton>("btnLayerSetup")->click();
        realTime->click();
        QVERIFY(realTime->isChecked());
        e.part<QSpinBox>("ax")->setValue(500);
        // In real-time mode, layer A's new left edge moves the output window at once.
        QCOMPARE(e.console->window("playout")->x(), 500);
    }

    void exportAndImport()
    {
        Editor e;
        QTemporaryDir dir;
        QString chosen = dir.filePath("venue");
        // Replaces the file dialog. `chosen` is captured by reference, so each later assignment
        // changes the path the next import or export uses.
        e.editor()->chooseStageFile = [&](bool) { return chosen; };
        ModalAnswers answers;
        answers.button("OK");
        e.part<QPushButton>("btnExportStage")->click();
        QCOMPARE(answers.seen, QStringList{"Stage exported!"});
        QFile written(chosen);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), stageExchangeText(e.main->currentStage));

        // A refused file changes nothing.
        QFile bad(dir.filePath("bad.xml"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // Only the stage width is made unreadable; the rest of the text is a valid export.
        bad.write(
            QByteArray(stageExchangeText(e.main->currentStage)).replace("sx=\"1920\"", "sx=\"x\""));
        bad.close();
        chosen = bad.fileName();
        // A change made after exporting, so it can show whether the refused import left the stage
        // untouched.
        e.part<QSpinBox>("ax")->setValue(77);
        answers.seen.clear();
        answers.button("OK");
        e.part<QPushButton>("btnImportLayout")->click();
        QCOMPARE(answers.seen, QStringList{"Incorrect Stage"});
        QCOMPARE(e.stage().aleft, 77);

        // The exported stage back: its values, shown, under the name being edited.
        chosen = written.fileName();
        answers.seen.clear();
        answers.button("OK");
        e.part<QPushButton>("btnImportLayout")->click();
        QCOMPARE(answers.seen, QStringList{"Stage imported!"});
        // 100 is layer A's left edge at the time of export, replacing the 77 set in between.
        QCOMPARE(e.stage().aleft, 100);
        QCOMPARE(e.spinValue("ax"), 100);
        QCOMPARE(e.part<QLabel>("nomelayout2")->text(), QString("Main"));
    }

    void menusColoursMasksAndTheBackground()
    {
        Editor e;
        auto* menu = e.part<QMenu>("popupA");
        // Looks an item up by its visible text and aborts the run on a missing one. The cast on
        // the last line gives the lambda a single return type, QAction*.
        const auto item = [menu](const QString& text) {
            for (QAction* action : menu->actions())
                if (action->text() == text)
                    return action;
            qFatal("no menu item %s", qPrintable(text));
            return static_cast<QAction*>(nullptr);
        };
        item("Top - Right")->trigger();
        // The layer goes to the right edge: 1920 - 1000 = 920.
        QCOMPARE(QPoint(e.stage().aleft, e.stage().atop), QPoint(920, 0));
        item("Center Ver")->trigger();
        // Vertical centring: (1080 - 700) / 2 = 190, and the left edge stays where it was.
        QCOMPARE(QPoint(e.stage().aleft, e.stage().atop), QPoint(920, 190));
        item("Copy Player B")->trigger();
        QCOMPARE(QRect(e.stage().aleft, e.stage().atop, e.stage().awidth, e.stage().aheigth),
                 QRect(0, 0, 1280, 720));
        // B's 1280 x 720 at zoom 4 is 320 x 180, placed at the workspace offset of 20.
        QCOMPARE(e.widget("pa")->geometry(), QRect(20, 20, 320, 180));

        auto* colour = e.part<QComboBox>("ColorBox1");
        emit colour->activated(colour->findText("Red"));
        // Stored with red in the lowest byte; Blue below gives 0xFF0000 in the same way.
        QCOMPARE(e.stage().acolor, 0x0000FFu);
        QCOMPARE(e.widget("pa")->palette().color(QPalette::Window), QColor(Qt::red));

        e.part<QGroupBox>("cShapeA")->findChildren<QRadioButton*>().at(2)->click(); // Circular
        QCOMPARE(e.stage().ashape, 2);
        QVERIFY(!e.widget("pa")->mask().contains(QPoint(0, 0)));
        // The corner of the 320 x 180 panel lies outside the circle, while its centre lies inside.
        QVERIFY(e.widget("pa")->mask().contains(QPoint(160, 90)));

        // The background: a colour, a picture chosen when none is there, "CLEAR".
        auto* background = e.part<QComboBox>("l2");
        emit background->activated(background->findText("Blue"));
        QCOMPARE(e.stage().colore, 0xFF0000u);
        QTemporaryDir dir;
        const QString picture = dir.filePath("backdrop.jpg");
        // A real image file, so the editor can load it as the background.
        QImage(64, 36, QImage::Format_RGB32).save(picture);
        int asked = 0;
        e.editor()->choosePicture = [&] {
            ++asked;
            return picture;
        };
        // Ticking the box with no picture set asks for one, exactly once.
        e.part<QCheckBox>("l3")->click();
        QCOMPARE(asked, 1);
        QCOMPARE(e.stage().picture, 1);
        QCOMPARE(e.stage().sfondo, picture);
        QVERIFY(e.widget("sfondoimg")->isVisible());
        // "CLEAR" removes the picture, unticks the box and hides the image.
        e.part<QPushButton>("l4")->click();
        QCOMPARE(e.stage().picture, 0);
        QVERIFY(e.stage().sfondo.isEmpty());
        QVERIFY(!e.part<QCheckBox>("l3")->isChecked());
        QVERIFY(!e.widget("sfondoimg")->isVisible());
        // A double-click on the stage asks for a picture again and ticks the box.
        QTest::mouseDClick(e.widget("sfondo"), Qt::LeftButton, {}, {300, 200});
        QCOMPARE(asked, 2);
        QCOMPARE(e.stage().picture, 1);
        QVERIFY(e.part<QCheckBox>("l3")->isChecked());
    }

    // A background picture whose file is gone shows black, unticked; the stage keeps it.
    void aMissingBackgroundPictureOnlyShowsBlack()
    {
        Editor e;
        // The record is changed while the editor is closed, then reopened with `edit` so that the
        // editor reads the changed values.
        e.editor()->reject();
        StageRecord& s = e.main->currentStage.schermi;
        s.picture = 1;
        s.sfondo = "/no/such/backdrop.jpg";
        s.colore = 255;
        e.editor()->edit("Main", 96);
        QVERIFY(!e.part<QCheckBox>("l3")->isChecked());
        QCOMPARE(e.part<QComboBox>("l2")->currentText(), QString("Black"));
        QVERIFY(!e.widget("sfondoimg")->isVisible());
        // Only the display falls back to black; the record keeps the picture flag, the path and
        // the colour 255.
        QCOMPARE(s.picture, 1);
        QCOMPARE(s.sfondo, QString("/no/such/backdrop.jpg"));
        QCOMPARE(s.colore, 255u);
    }

    void theScreensOfTheDesktop()
    {
        Editor e;
        auto* list = e.part<QListWidget>("tiposchermo");
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("Screen n.1 - 1920x1080 (primary)"));
        QCOMPARE(list->item(1)->text(), QString("Screen n.2 - 1280x720"));
        // Nothing selected: the buttons do nothing.
        e.part<QPushButton>("btnAddW")->click();
        // With no row selected, the stage width stays 1920.
        QCOMPARE(e.main->currentStage.sx, 1920);

        list->setCurrentRow(0);
        e.part<QPushButton>("btnGetScreen")->click();
        e.part<QPushButton>("btnAddW")->click();
        // The stage takes screen 1's 1920 x 1080, and btnAddW adds its width once more: 1920 +
        // 1920 = 3840.
        QCOMPARE(QSize(e.main->currentStage.sx, e.main->currentStage.sy), QSize(3840, 1080));
        QCOMPARE(e.part<QLineEdit>("sfondow")->text(), QString("3840"));
        e.part<QPushButton>("btnScreenLeft")->click();
        // Offsets are worked out from the selected screen: its 1920 to the left here, then -1280
        // and -720 for the 1280 x 720 screen.
        QCOMPARE(e.main->currentStage.offsetx, 1920);
        list->setCurrentRow(1);
        e.part<QPushButton>("btnScreenRight")->click();
        QCOMPARE(e.main->currentStage.offsetx, -1280);
        QCOMPARE(e.main->currentStage.offsety, 0);
        e.part<QPushButton>("btnScreenBottom")->click();
        QCOMPARE(e.main->currentStage.offsety, -720);

        // SET: asked first; "No" changes nothing, "Yes" the second output by its name.
        e.part<QLineEdit>("sfondow")->setText("1920");
        e.part<QLineEdit>("sfondoh")->setText("1080");
        ModalAnswers answers;
        answers.button("No");
        e.part<QPushButton>("SpeedButton1")->click();
        // The question names screen n. 2 because row 1 is still selected.
        QCOMPARE(answers.seen, QStringList{"Are you sure to want to change resolution of screen n. "
                                           "2 with the new 1920x1080px ?"});
        QVERIFY(e.screens->changes.isEmpty());
        answers.button("Yes");
        answers.button("OK");
        e.part<QPushButton>("SpeedButton1")->click();
        QCOMPARE(e.screens->changes.size(), 1);
        // The change goes to the selected screen's output name with the size from the fields.
        QCOMPARE(e.screens->changes.first(), std::make_tuple(QString("HDMI-2"), 1920, 1080));
        QCOMPARE(answers.seen.last(), QString("Resolution changed!"));
        // Refused: the operator is told why.
        e.screens->refusal = "the X server refused 3840x2160 on HDMI-2 (BadMatch)";
        answers.button("Yes");
        answers.button("OK");
        e.part<QPushButton>("SpeedButton1")->click();
        // The refusal reason is put into the message and ends with a full stop.
        QCOMPARE(answers.seen.last(), QString("Resolution not changed: the X server refused "
                                              "3840x2160 on HDMI-2 (BadMatch)."));
        e.screens->refusal.clear();
        // Not a size: nothing asked of the screens.
        e.part<QLineEdit>("sfondoh")->setText("-");
        answers.button("Yes");
        e.part<QPushButton>("SpeedButton1")->click();
        // The count stays at two (the accepted change and the refused one); the "-" height sends
        // nothing.
        QCOMPARE(e.screens->changes.size(), 2);
    }

    void screenSizesScaledByTheDpiSettingUntilRedetected()
    {
        auto fake = std::make_unique<FakeScreens>();
        fake->list = {{"DP-1", 1536, 864, true}};
        Editor e(std::move(fake));
        e.editor()->reject();
        // At a setting of 120, listed sizes are scaled by 120 / 96: 1536 becomes 1920 and 864
        // becomes 1080.
        e.main->screenDpi = 120;
        e.child<QPushButton>("btnLayerSetup")->click();
        auto* list = e.part<QListWidget>("tiposchermo");
        QCOMPARE(list->item(0)->text(), QString("Screen n.1 - 1920x1080 (primary)"));
        // Redetecting lists the size the screens report, without the scaling.
        e.part<QPushButton>("btnRedetect")->click();
        QCOMPARE(list->item(0)->text(), QString("Screen n.1 - 1536x864 (primary)"));
    }
};

QTEST_MAIN(TestStageEditor)
#include "test_stage_editor.moc"
