// The channels' sound on the console: the sound outputs' settings taken at start and changed
// in their dialog, a device named that is not present told, "PFL" and the meters.
#include "channels/channel_panel.h"
#include "core/main_menu.h"
#include "engine/playout_engine.h"
#include "media/ff_player.h"
#include "media/sound_output_settings.h"
#include "media/test_media.h"
#include "support/show_console.h"
#include "ui/sound_meter_bar.h"
#include "ui/sound_outputs_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace {
const QString Absent = QStringLiteral("Stage Left Amplifier");

// A console whose Player A is to play on a device this machine does not have, 40 ms late.
struct SoundShow : Show {
    SoundShow()
        : Show([](const ShowFixture& fixture) {
            SoundOutputSettings settings;
            settings.outputA = Absent;
            settings.delayA = 40;
            settings.save(fixture.cacheDir() + SoundOutputSettings::FileName);
        })
    {
    }
    QString settingsPath() const { return fixture.cacheDir() + SoundOutputSettings::FileName; }
};
} // namespace

class TestSoundConsole : public QObject {
    Q_OBJECT
private slots:
    void aDeviceNotPresentIsToldAndChangedInTheDialog()
    {
        SoundShow show;
        SoundRouting& routing = show.main->engine().sound();
        QCOMPARE(routing.settings().outputA, Absent);
        QCOMPARE(show.player(1)->soundRoute().delayMs(), 40);
        QCOMPARE(routing.missing(), (QList<SoundRouting::Missing>{{"Player A", Absent}}));
        QCOMPARE(show.main->statusBar()->currentMessage(),
                 QStringLiteral("Player A: the sound output \"%1\" is not present - playing to "
                                "the default device.")
                     .arg(Absent));

        // The dialog offers it, marked, and the operator takes the default and a new delay.
        QStringList offered;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<SoundOutputsDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto* outputA = dialog->findChild<QComboBox*>("cmbOutputA");
            for (int i = 0; i < outputA->count(); ++i)
                offered.append(outputA->itemText(i));
            QCOMPARE(outputA->currentText(), Absent + " (not present)");
            QCOMPARE(dialog->findChild<QSpinBox*>("spinDelayA")->value(), 40);
            outputA->setCurrentIndex(0);
            dialog->findChild<QSpinBox*>("spinDelayB")->setValue(120);
            dialog->findChild<QPushButton*>("btnSave")->click();
        });
        show.main->mainMenu()->action("Options/Sound Outputs")->trigger();
        QCOMPARE(offered.first(), QString("Default"));
        QCOMPARE(offered.last(), Absent + " (not present)");
        const SoundOutputSettings saved = SoundOutputSettings::load(show.settingsPath());
        QCOMPARE(saved.outputA, QString());
        QCOMPARE(saved.delayA, 40);
        QCOMPARE(saved.delayB, 120);
        QVERIFY(routing.missing().isEmpty());
        QCOMPARE(show.player(2)->soundRoute().delayMs(), 120);

        // "CANCEL" changes nothing.
        QTimer::singleShot(0, [] {
            auto* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            dialog->findChild<QSpinBox*>("spinDelayB")->setValue(300);
            dialog->findChild<QPushButton*>("btnCancel")->click();
        });
        show.main->mainMenu()->action("Options/Sound Outputs")->trigger();
        QCOMPARE(SoundOutputSettings::load(show.settingsPath()).delayB, 120);
        QCOMPARE(show.player(2)->soundRoute().delayMs(), 120);
    }

    // "PFL" lights from the engine's word, for its channel only; the meter shows the clip's
    // tone as it plays (at the bar's volume 100: -23.2 dBFS), and falls back when it ends.
    void prelistenAndMeters()
    {
        Show show;
        auto* pflA = show.child<QPushButton>("btnPflA");
        auto* pflB = show.child<QPushButton>("btnPflB");
        pflA->click();
        QVERIFY(show.main->engine().channel(1).prelistening);
        QVERIFY(show.player(1)->soundRoute().prelistening());
        QVERIFY(pflA->isChecked());
        QVERIFY(!pflB->isChecked());
        QVERIFY(!show.main->engine().channel(2).prelistening);
        pflA->click();
        QVERIFY(!show.main->engine().channel(1).prelistening);
        QVERIFY(!show.player(1)->soundRoute().prelistening());

        auto* meter = show.child<SoundMeterBar>("soundMeterA");
        QCOMPARE(meter->level(), SoundMeterBar::Floor);
        QCOMPARE(meter->loudnessText(), QString("- LUFS"));
        show.load(1, show.add(media("clip_6s.mp4")), true);
        QTRY_VERIFY2(std::abs(meter->level() + 23.2) <= 1,
                     qPrintable(QString::number(meter->level())));
        QVERIFY(std::abs(meter->peak() + 23.2) <= 1);
        QVERIFY(!meter->clipped());
        QTRY_VERIFY(meter->loudnessText() != "- LUFS");
        QVERIFY(show.child<SoundMeterBar>("soundMeterB")->level() == SoundMeterBar::Floor);
        show.click("btnStopA");
        QTRY_COMPARE(meter->level(), SoundMeterBar::Floor);
        QCOMPARE(meter->loudnessText(), QString("- LUFS"));
    }
};

QTEST_MAIN(TestSoundConsole)
#include "test_sound_console.moc"
