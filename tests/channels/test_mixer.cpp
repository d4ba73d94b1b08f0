// The mix of the two channels on the console: CUT and DISSOLVE, the dissolve's time and ticks,
// the layers' opacities, the volume and speed bars.
#include "channels/channel_mixer.h"
#include "channels/channel_panel.h"
#include "channels/mixer_panel.h"
#include "engine/dissolve.h"
#include "engine/dissolve_timer.h"
#include "engine/playout_engine.h"
#include "media/ff_player.h"
#include "media/test_media.h"
#include "stage/output_window.h"
#include "support/show_console.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QThread>
#include <QTimer>

class TestMixer : public QObject {
    Q_OBJECT
private slots:
    void dissolveAlongTheTime_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("fadesOut");
        QTest::addColumn<int>("ends");
        QTest::newRow("in from 0") << 0 << 255 << false << 255;
        QTest::newRow("out from 255") << 255 << 255 << true << 0;
        QTest::newRow("128 is above half of 255") << 128 << 255 << true << 0;
        QTest::newRow("127 is not") << 127 << 255 << false << 255;
        QTest::newRow("100 is not") << 100 << 255 << false << 255;
        QTest::newRow("above half of 100") << 51 << 100 << true << 0;
    }

    void dissolveAlongTheTime()
    {
        QFETCH(int, opacity);
        QFETCH(int, target);
        QFETCH(bool, fadesOut);
        QFETCH(int, ends);
        const Dissolve dissolve(opacity, 0, target, 100, true, true, 2); // 1 s
        QCOMPARE(dissolve.videoOut(), fadesOut);
        QCOMPARE(dissolve.audioOut(), false); // silent sound comes in
        constexpr qint64 second = 1000000000;
        QCOMPARE(dissolve.opacity(0), opacity);
        QCOMPARE(dissolve.opacity(second / 2),
                 std::clamp(int(opacity + (fadesOut ? -1 : 1) * target * 0.5), 0, 255));
        QCOMPARE(dissolve.volume(second / 2), 50);
        // Ticks 60 a second from the start: the 61st, at 1 s, ends it where it was going.
        int ticks = 1;
        while (!dissolve.over((ticks - 1) * second / Dissolve::TicksPerSecond))
            ++ticks;
        QCOMPARE(ticks, 61);
        QCOMPARE(dissolve.opacity(second), ends);
        QCOMPARE(dissolve.opacity(2 * second), ends); // a late tick goes no further
    }

    void cutTakesAChannelOffAndBackOnAir()
    {
        Show show;
        auto* cut = show.child<QPushButton>("btnCutA");
        cut->click(); // no stage on air: refused
        QVERIFY(!cut->isChecked());
        QCOMPARE(show.layerOpacity(1), 255);

        show.stageActive();
        show.panel(1)->alphaSlider()->setValue(55); // target opacity 200
        QCOMPARE(show.layerOpacity(1), 200);
        QCOMPARE(show.player(1)->AudioVolume(), 100);
        cut->click();
        QCOMPARE(show.layerOpacity(1), 0);
        QCOMPARE(show.player(1)->AudioVolume(), 0);
        QVERIFY(cut->isChecked());
        QVERIFY(show.child<QPushButton>("btnDissolve")->isChecked());
        QVERIFY(show.child<QPushButton>("btnMuteA")->isVisibleTo(show.main));

        // While off air the opacity slider changes the stored value and the number only.
        show.panel(1)->alphaSlider()->setValue(0);
        QCOMPARE(show.main->state().clipSettings[1].FAlpha, 255);
        QCOMPARE(show.panel(1)->alphaNumber()->value(), 255);
        QCOMPARE(show.layerOpacity(1), 0);

        cut->click();
        QCOMPARE(show.layerOpacity(1), 255);
        QCOMPARE(show.player(1)->AudioVolume(), 100);
        QVERIFY(!cut->isChecked());
        QVERIFY(show.child<QPushButton>("btnVolumeMaxA")->isVisibleTo(show.main));
    }

    void dissolves()
    {
        Show show;
        show.stageActive();
        for (const int channel : {1, 2})
            show.panel(channel)->transitionTime()->setValue(1); // half a second
        ChannelMixer& mixer = show.mixer();

        // A fades out: window and sound.
        show.click("btnDissolve");
        QVERIFY(mixer.dissolving(1));
        QTRY_VERIFY_WITH_TIMEOUT(!mixer.dissolving(1), 3000);
        QCOMPARE(show.layerOpacity(1), 0);
        QCOMPARE(show.player(1)->AudioVolume(), 0);
        QVERIFY(show.child<QPushButton>("btnCutA")->isChecked());
        QVERIFY(show.layer(1)->onStage()); // A's window stays on the stage

        // Right click: A fades in, B fades out, together.
        emit show.child<QPushButton>("btnDissolveB")->customContextMenuRequested({});
        QVERIFY(mixer.dissolving(1) && mixer.dissolving(2));
        QTRY_VERIFY_WITH_TIMEOUT(!mixer.dissolving(1) && !mixer.dissolving(2), 3000);
        QCOMPARE(show.layerOpacity(1), 255);
        QCOMPARE(show.player(1)->AudioVolume(), 100);
        QCOMPARE(show.layerOpacity(2), 0);
        QVERIFY(!show.layer(2)->onStage()); // B is hidden when out

        // "CUT" brings B's opacity back but not its window; the next dissolve shows it.
        show.click("btnCutB");
        QCOMPARE(show.layerOpacity(2), 255);
        QVERIFY(!show.layer(2)->onStage());
        show.click("btnCutB");
        QCOMPARE(show.layerOpacity(2), 0);
        show.click("btnDissolveB");
        QTRY_VERIFY(show.layer(2)->onStage());
        QTRY_VERIFY_WITH_TIMEOUT(!mixer.dissolving(2), 3000);
        QCOMPARE(show.layerOpacity(2), 255);

        // A transition time of 0 does nothing.
        show.panel(2)->transitionTime()->setValue(0);
        show.click("btnDissolveB");
        QVERIFY(!mixer.dissolving(2));
        QCOMPARE(show.layerOpacity(2), 255);
    }

    void ticksThatCameDueWhileTheThreadWasHeldRunTogether()
    {
        // Tick 5 comes at 67 ms and holds the thread for 120 ms: ticks 6 to 11 (83 to 167 ms)
        // are due when it returns, and run before anything else waiting in the loop (a
        // window's paint), so that the dissolve still ends on time.
        DissolveTimer timer;
        int ticks = 0;
        int ticksBeforeTheNextEvent = -1;
        int ticksAtAnotherMoment = 0; // the moment a tick stands for is its own, also when late
        QElapsedTimer clock;
        connect(&timer, &DissolveTimer::timeout, this, [&] {
            ++ticks;
            if (timer.tickNs() != (ticks - 1) * 1000000000LL / Dissolve::TicksPerSecond)
                ++ticksAtAnotherMoment;
            if (ticks == 5) {
                QTimer::singleShot(0, this, [&] { ticksBeforeTheNextEvent = ticks; });
                QThread::msleep(120);
            }
            if (ticks == 61)
                timer.stop();
        });
        clock.start();
        timer.start();
        QTRY_VERIFY_WITH_TIMEOUT(!timer.isActive(), 3000);
        QVERIFY2(ticksBeforeTheNextEvent >= 11,
                 qPrintable(QString::number(ticksBeforeTheNextEvent)));
        QCOMPARE(ticks, 61);
        QCOMPARE(ticksAtAnotherMoment, 0);
        QVERIFY2(clock.elapsed() >= 1000,
                 qPrintable(QString::number(clock.elapsed()))); // never early
    }

    void theFaderGaugesPaintWithTheNextPaintNotAtEachStep()
    {
        // A dissolve moves the gauges 60 times a second: a paint (and its hand-over to the
        // window system) at each step held the steps.
        Show show;
        show.stageActive();
        show.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(show.main));
        auto* gauge = show.child<MixerGauge>("faderA");
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        gauge->installEventFilter(&counter);
        QTRY_COMPARE(gauge->value(), gauge->maximum());
        QCoreApplication::sendPostedEvents(); // the paints pending so far, before counting
        counter.paints = 0;
        gauge->setValue(gauge->maximum() / 2);
        QCOMPARE(counter.paints, 0);
        QTRY_VERIFY(counter.paints > 0);
        QCOMPARE(gauge->value(), gauge->maximum() / 2);

        // A's dissolve moves its gauge down, painted as it goes.
        counter.paints = 0;
        show.panel(1)->transitionTime()->setValue(1);
        show.click("btnDissolve");
        QTRY_VERIFY_WITH_TIMEOUT(!show.mixer().dissolving(1), 3000);
        QCOMPARE(gauge->value(), 0);
        QTRY_VERIFY(counter.paints > 1);
    }

    void automaticPlayStartsTheSelectedChannel()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(2, clip);
        const PlayoutEngine& engine = show.main->engine();
        QTRY_COMPARE(engine.channel(2).play, ChannelPlay::Paused);
        show.stageActive();
        show.click("btnAutomatic");
        show.click("btnDissolve"); // Player A's dissolve, Player B selected
        QTRY_COMPARE(engine.channel(2).play, ChannelPlay::Playing);
    }

    void dissolveWithoutVideoFadesOnlyTheSound()
    {
        Show show;
        show.stageActive();
        show.panel(1)->transitionTime()->setValue(1);
        show.child<QCheckBox>("mixVideoA")->setChecked(false);
        show.main->engine().setLayerOpacity(1, 100);
        show.click("btnDissolve");
        QTRY_VERIFY_WITH_TIMEOUT(!show.mixer().dissolving(1), 3000);
        QCOMPARE(show.layerOpacity(1), 100);
        QCOMPARE(show.player(1)->AudioVolume(), 0);
    }

    // A script's CUT and DISSOLVE leave the buttons as the operator's click does.
    void aScriptShowsOnTheButtonsAsAClick_data()
    {
        QTest::addColumn<bool>("byScript");
        QTest::newRow("clicks") << false;
        QTest::newRow("script lines") << true;
    }
    void aScriptShowsOnTheButtonsAsAClick()
    {
        QFETCH(bool, byScript);
        Show show;
        show.stageActive();
        const auto press = [&](const char* button, const char* line) {
            byScript ? show.main->eseguiScript(line) : show.click(button);
        };
        auto* cut = show.child<QPushButton>("btnCutA");
        auto* dissolve = show.child<QPushButton>("btnDissolve");
        press("btnCutA", "BUTTONCLICK,A,CUT");
        QVERIFY(cut->isChecked() && dissolve->isChecked());
        QVERIFY(show.main->engine().channel(1).offAir);
        press("btnCutA", "BUTTONCLICK,A,CUT");
        QVERIFY(!cut->isChecked() && !dissolve->isChecked());

        show.panel(1)->transitionTime()->setValue(1);
        press("btnDissolve", "BUTTONCLICK,A,DISSOLVE");
        QVERIFY(show.mixer().dissolving(1));
        QVERIFY(dissolve->isChecked()); // on its way off
        QVERIFY(!show.main->engine().channel(1).offAir);
        QTRY_VERIFY(!show.mixer().dissolving(1));
        QVERIFY(cut->isChecked() && dissolve->isChecked());
        QVERIFY(show.main->engine().channel(1).offAir);
        QCOMPARE(show.layerOpacity(1), 0);
    }

    // A CUT that changes nothing leaves its button showing the channel as it is, so the ALPHA
    // bar still sets the layer: with both mix boxes unticked, and while a dissolve runs.
    void aCutThatChangesNothingLeavesItsButtonUp()
    {
        Show show;
        show.stageActive();
        auto* cut = show.child<QPushButton>("btnCutA");
        show.child<QCheckBox>("mixVideoA")->setChecked(false);
        show.child<QCheckBox>("mixAudioA")->setChecked(false);
        cut->click();
        QVERIFY(!cut->isChecked());
        QVERIFY(!show.main->engine().channel(1).offAir);
        show.child<QSlider>("AlphaTrack1")->setValue(255 - 90);
        QCOMPARE(show.layerOpacity(1), 90);

        show.child<QCheckBox>("mixVideoA")->setChecked(true);
        show.panel(1)->transitionTime()->setValue(4);
        show.click("btnDissolve");
        QVERIFY(show.mixer().dissolving(1));
        cut->click();
        QVERIFY(!cut->isChecked());
        QVERIFY(!show.main->engine().channel(1).offAir);
    }

    void fadeDirectionFromTheWindowsOpacity_data()
    {
        QTest::addColumn<int>("opacity");
        QTest::addColumn<int>("ends");
        QTest::newRow("128 fades out") << 128 << 0;
        QTest::newRow("127 fades in") << 127 << 255;
    }

    void fadeDirectionFromTheWindowsOpacity()
    {
        QFETCH(int, opacity);
        QFETCH(int, ends);
        Show show;
        show.stageActive();
        show.panel(1)->transitionTime()->setValue(1);
        show.main->engine().setLayerOpacity(1, opacity);
        show.click("btnDissolve");
        QTRY_VERIFY_WITH_TIMEOUT(!show.mixer().dissolving(1), 3000);
        QCOMPARE(show.layerOpacity(1), ends);
    }

    void aStopEndsBothDissolves()
    {
        Show show;
        const int clip = show.add(media("clip_6s.mp4"));
        show.load(2, clip, true);
        show.stageActive();
        show.panel(1)->transitionTime()->setValue(20); // ten seconds
        show.click("btnDissolve");
        QVERIFY(show.mixer().dissolving(1));
        QTRY_VERIFY(show.layerOpacity(1) < 255); // on its way
        show.click("btnStopA");                  // Player B is the selected channel
        QVERIFY(!show.mixer().dissolving(1));
        const int opacity = show.layerOpacity(1);
        QVERIFY(opacity < 255 && opacity > 0);
        QCoreApplication::processEvents();       // whatever was pending: no tick comes any more
        QCOMPARE(show.layerOpacity(1), opacity); // left where the last tick put it
    }

    void volumeControls()
    {
        Show show;
        QSlider* volA = show.panel(1)->volumeSlider();
        show.click("btnAutoAudio"); // "INVERT"
        volA->setValue(70);         // A at 30 %
        QCOMPARE(show.player(1)->AudioVolume(), 30);
        QCOMPARE(show.label("vo1"), QString("30%"));
        QCOMPARE(show.player(2)->AudioVolume(), 70);
        QCOMPARE(show.label("vo2"), QString("70%"));

        show.click("SpeedButton29"); // "SINGLE"
        show.click("btnVolumeMaxA");
        QCOMPARE(volA->value(), 100);
        QCOMPARE(show.player(1)->AudioVolume(), 0);
        QVERIFY(show.child<QPushButton>("btnMuteA")->isVisibleTo(show.main));
        QVERIFY(!show.child<QPushButton>("btnVolumeMaxA")->isVisibleTo(show.main));
        QCOMPARE(show.player(2)->AudioVolume(), 70);
        show.click("btnMuteA");
        QCOMPARE(show.player(1)->AudioVolume(), 100);

        show.click("btnMuteB1");
        QVERIFY(show.player(2)->Mute());
        show.click("btnMuteB1");
        QVERIFY(!show.player(2)->Mute());
    }

    void speedSliderAndReset()
    {
        Show show;
        QSlider* speed = show.panel(1)->speedSlider();
        speed->setValue(20);
        QCOMPARE(show.player(1)->PlaybackSpeed(), 4.0);
        QCOMPARE(int(show.player(1)->SyncType()), int(stExternal));
        show.click("btnSpeedA");
        QCOMPARE(speed->value(), 0);
        QCOMPARE(show.player(1)->PlaybackSpeed(), 1.0);
        QCOMPARE(int(show.player(1)->SyncType()), int(stAudio));
        QCOMPARE(show.label("txtSpeedA"), QString("0"));
    }
};

QTEST_MAIN(TestMixer)
#include "test_mixer.moc"
