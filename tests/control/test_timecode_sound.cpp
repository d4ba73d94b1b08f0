// Linear timecode through a real sound server of its own: the console sends Player A's clip
// clock as LTC to a null sink and reads it back from the sink's monitor, as a show does with
// a cable from its output to its input.
#include "control/timecode_settings.h"
#include "core/main_menu.h"
#include "media/numbered_frames.h"
#include "media/pulse_server.h"
#include "media/sound_output.h"
#include "media/test_media.h"
#include "stage/video_surface.h"
#include "support/show_console.h"

#include <QAction>
#include <QTest>

namespace {
const int64_t Hour = frameCount({1, 0, 0, 0}, TimecodeRate::Fps25);
}

class TestTimecodeSound : public QObject {
    Q_OBJECT
    std::unique_ptr<PulseServer> m_pulse;

private slots:
    void initTestCase()
    {
        m_pulse = std::make_unique<PulseServer>();
        QVERIFY2(m_pulse->ok(), "no PulseAudio server (pulseaudio, pulseaudio-utils)");
    }

    void ltcOutReadBackFollowsThePicture()
    {
        const int sink = PulseServer::addSink("Ltc");
        const int input = PulseServer::addInputFrom("Ltc", "LtcIn");
        QVERIFY(sink >= 0 && input >= 0);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return SoundOutput::deviceNames(true).contains("LtcIn") &&
                       SoundOutput::deviceNames().contains("Ltc");
            },
            5000));
        TimecodeSettings settings;
        settings.active = true;
        settings.source = TimecodeSettings::Source::Ltc;
        settings.input = "LtcIn";
        settings.freewheelMs = 300;
        settings.outChannel = 1;
        settings.ltcOutput = "Ltc";
        settings.offsetFrames = Hour;
        Show show([&](const ShowFixture& fixture) {
            settings.save(fixture.cacheDir() + TimecodeSettings::FileName);
        });
        QVERIFY(show.main->mainMenu()->action("Communications/Timecode Active")->isChecked());
        show.stageActive();
        show.load(1, show.add(media("numbered_3.mp4")));
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        const auto& timecode = show.main->engine().snapshot().timecode;
        QCOMPARE(timecode.lock, QString("NO SIGNAL")); // a held clip sends nothing

        show.click("btnResume");
        int compared = 0;
        int worst = 0;
        // Each change of the incoming timecode against the picture shown then.
        const QMetaObject::Connection watch =
            connect(&show.main->engine(), &PlayoutEngine::timecodeChanged, this, [&] {
                const auto shown = readPictureNumber(show.layer(1)->surface()->picture());
                const auto label = parseTimecode(timecode.text, TimecodeRate::Fps25);
                if (timecode.lock != "LOCKED" || !shown || !label || shown->number < 10 ||
                    show.main->engine().channel(1).play != ChannelPlay::Playing)
                    return;
                worst = std::max(worst, int(std::abs(frameCount(*label, TimecodeRate::Fps25) -
                                                     Hour - shown->number)));
                ++compared;
            });
        QTRY_VERIFY_WITH_TIMEOUT(show.main->engine().channel(1).play != ChannelPlay::Playing,
                                 10000);
        disconnect(watch);
        qInfo("LTC out and back in: %d looks, worst %d frames off the picture shown", compared,
              worst);
        QVERIFY(compared > 60); // a timecode a frame, over the clip after its first 10
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        // The clip ended: the timecode stops, runs on for the freewheel, then holds.
        QTRY_COMPARE(timecode.lock, QString("NO SIGNAL"));
        QVERIFY(timecode.text.startsWith("01:00:0"));
        PulseServer::removeSink(input);
        PulseServer::removeSink(sink);
    }
};

QTEST_MAIN(TestTimecodeSound)
#include "test_timecode_sound.moc"
