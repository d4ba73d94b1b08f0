// Timecode on the console, through a real JACK server (dummy back-end): MTC sent with jitter
// fires each cue once, and the MTC the console sends from a playing clip matches its picture.
#include "automation/action_runner.h"
#include "control/jack_sender.h"
#include "control/midi_timecode.h"
#include "control/mtc_output.h"
#include "control/timecode_settings.h"
#include "core/console_automation.h"
#include "core/main_menu.h"
#include "media/numbered_frames.h"
#include "media/test_media.h"
#include "stage/video_surface.h"
#include "support/modal_answers.h"
#include "support/show_console.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QRandomGenerator>
#include <QTableWidget>
#include <atomic>
#include <mutex>
#include <rtmidi/RtMidi.h>
#include <thread>

namespace {
const int64_t Hour = frameCount({1, 0, 0, 0}, TimecodeRate::Fps25);
constexpr int64_t QuarterUs = 10000; // at 25 frames a second

// A desk sending MTC on a JACK port of its own, each quarter frame up to `jitterUs` off its
// moment.
struct MtcDesk {
    RtMidiOut out{RtMidi::UNIX_JACK, "Quillon test MTC"};

    MtcDesk() { out.openVirtualPort("mtc"); }

    void locate(int64_t frame)
    {
        const std::vector<uint8_t> full =
            mtcFullFrame(timecodeAt(frame, TimecodeRate::Fps25), TimecodeRate::Fps25);
        out.sendMessage(full.data(), full.size());
    }
    // Runs from `frame` (even) for `frames` frames.
    void run(int64_t frame, int frames, int jitterUs)
    {
        QRandomGenerator random(11);
        const int64_t startUs = MtcOutput::steadyMicroseconds();
        for (int quarter = 0; quarter < frames * 4; ++quarter) {
            const int64_t label = frame + quarter / 8 * 2;
            const int64_t dueUs = startUs + quarter * QuarterUs +
                                  (jitterUs ? random.bounded(-jitterUs, jitterUs + 1) : 0);
            std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
                std::chrono::microseconds(dueUs))); // the desk's own clock
            const uint8_t message[2] = {0xF1,
                                        mtcQuarterFrames(timecodeAt(label, TimecodeRate::Fps25),
                                                         TimecodeRate::Fps25)[quarter % 8]};
            out.sendMessage(message, 2);
        }
    }
};

// The console's MTC out read back: each reading with the moment it arrived.
struct MtcReadBack {
    RtMidiIn in{RtMidi::UNIX_JACK, "Quillon test reader"};
    std::mutex lock;
    MtcDecoder decoder;
    QList<std::pair<MtcReading, int64_t>> readings;

    bool open()
    {
        for (unsigned port = 0; port < in.getPortCount(); ++port)
            if (QString::fromStdString(in.getPortName(port)).contains(MtcOutput::PortName)) {
                in.ignoreTypes(false, false, true);
                in.setCallback(&MtcReadBack::received, this);
                in.openPort(port);
                return true;
            }
        return false;
    }
    static void received(double, std::vector<unsigned char>* message, void* self)
    {
        auto* reader = static_cast<MtcReadBack*>(self);
        const std::lock_guard guard(reader->lock);
        std::optional<MtcReading> reading;
        if (message->size() == 2 && message->at(0) == 0xF1)
            reading = reader->decoder.quarterFrame(message->at(1));
        else if (!message->empty() && message->at(0) == 0xF0)
            reading = reader->decoder.systemExclusive(message->data(), message->size());
        if (reading)
            reader->readings.append({*reading, MtcOutput::steadyMicroseconds()});
    }
    QList<std::pair<MtcReading, int64_t>> take()
    {
        const std::lock_guard guard(lock);
        return std::exchange(readings, {});
    }
};

QString portNamed(const QString& part)
{
    RtMidiIn probe(RtMidi::UNIX_JACK, "Quillon test probe");
    for (unsigned port = 0; port < probe.getPortCount(); ++port)
        if (QString::fromStdString(probe.getPortName(port)).contains(part))
            return QString::fromStdString(probe.getPortName(port));
    return {};
}

struct TimecodeShow : Show {
    explicit TimecodeShow(const TimecodeSettings& settings)
        : Show([settings](const ShowFixture& fixture) {
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (1, 'First', 'SETVOLUME,B,30'))");
            fixture.exec(R"(insert into "azioni" ("id", "nome", "script")
                            values (2, 'Second', 'SETVOLUME,B,60'))");
            settings.save(fixture.cacheDir() + TimecodeSettings::FileName);
        })
    {
    }
    QString display() const { return label("timecodeDisplay"); }
    QString lock() const { return main->engine().snapshot().timecode.lock; }
};
} // namespace

class TestTimecodeConsole : public QObject {
    Q_OBJECT
    std::unique_ptr<JackSender> m_jack;

private slots:
    void initTestCase() { startJackSender(m_jack); }

    void cleanupTestCase() { m_jack.reset(); }

    void jitteredMtcFiresEachCueOnce()
    {
        MtcDesk desk;
        TimecodeSettings settings;
        settings.active = true;
        settings.source = TimecodeSettings::Source::Mtc;
        settings.input = portNamed("Quillon test MTC");
        QVERIFY(!settings.input.isEmpty());
        settings.freewheelMs = 500;
        TimecodeShow show(settings);
        QVERIFY(show.main->mainMenu()->action("Communications/Timecode Active")->isChecked());
        QTRY_COMPARE(show.lock(), QString("NO SIGNAL"));

        // The cues, made the operator's way in a show that has no timecode tables yet.
        show.main->mainMenu()->action("Communications/Timecode Cues")->trigger();
        auto* grid = show.main->findChild<QTableWidget*>("gridCues");
        QVERIFY(grid);
        const char* labels[] = {"01:00:01:00", "01:00:02:00"};
        for (int action : {1, 2}) {
            QVERIFY(show.main->database().dbAzioni.locate("id", action));
            show.main->findChild<QPushButton*>("btnAddCue")->click();
            QCOMPARE(grid->rowCount(), action);
            grid->item(action - 1, 1)->setText(labels[action - 1]);
        }
        QTRY_COMPARE(grid->item(1, 1)->text(), QString("01:00:02:00"));
        QCOMPARE(grid->item(0, 2)->text(), QString("1 First"));
        // A label that is not a timecode is refused and the cue keeps its own.
        ModalAnswers answers;
        answers.button("OK");
        grid->item(0, 1)->setText("01:00:61:00");
        QTRY_COMPARE(grid->item(0, 1)->text(), QString("01:00:01:00"));
        QCOMPARE(answers.seen.value(0),
                 QString("\"01:00:61:00\" is not a timecode (as in 01:00:00:00)."));

        QMap<QString, int> fired;
        connect(&show.main->automation().runner(), &ActionRunner::reported, this,
                [&](ActionRunner::Source source, const QString& what, const QString&,
                    const QString& result) {
                    if (source == ActionRunner::Source::Timecode && result == "ran")
                        fired[what] += 1;
                });
        const auto runDesk = [&](int64_t from, int frames) {
            std::atomic<bool> done = false;
            std::thread sending([&] {
                desk.run(from, frames, 3000);
                done = true;
            });
            bool locked = false;
            const QMetaObject::Connection watch =
                connect(&show.main->engine(), &PlayoutEngine::timecodeChanged, this,
                        [&] { locked = locked || show.lock() == "LOCKED"; });
            [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
            disconnect(watch);
            sending.join();
            return locked;
        };
        QVERIFY(runDesk(Hour, 75)); // 3 s from 01:00:00:00
        QTRY_COMPARE(fired.value("action 2 \"Second\" (cue 2 at 01:00:02:00)"), 1);
        QCOMPARE(fired.value("action 1 \"First\" (cue 1 at 01:00:01:00)"), 1);
        QCOMPARE(fired.size(), 2);
        QTRY_COMPARE(show.lock(), QString("NO SIGNAL"));
        QVERIFY(show.display().startsWith("TC 01:00:03:"));

        // Located back before the first: both fire once more as it runs through them again.
        desk.locate(Hour + 12);
        QTRY_COMPARE(show.main->engine().snapshot().timecode.text, QString("01:00:00:12"));
        QVERIFY(runDesk(Hour + 12, 50));
        QTRY_COMPARE(fired.value("action 2 \"Second\" (cue 2 at 01:00:02:00)"), 2);
        QCOMPARE(fired.value("action 1 \"First\" (cue 1 at 01:00:01:00)"), 2);

        // The cues are the show's: they are there at the next start.
        show.restart();
        show.main->mainMenu()->action("Communications/Timecode Cues")->trigger();
        grid = show.main->findChild<QTableWidget*>("gridCues");
        QCOMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(1, 1)->text(), QString("01:00:02:00"));
    }

    void aChannelFollowsTheTimecode()
    {
        MtcDesk desk;
        TimecodeSettings settings;
        settings.active = true;
        settings.source = TimecodeSettings::Source::Mtc;
        settings.input = portNamed("Quillon test MTC");
        settings.freewheelMs = 500;
        settings.followChannel = 1;
        TimecodeShow show(settings);
        show.stageActive();
        const int clip = show.add(media("numbered_3.mp4"));
        // The clip's timecode start, typed in as the operator does.
        show.select(clip);
        ModalAnswers answers;
        answers.text("01:00:00:00");
        show.main->mainMenu()->action("Library/Clip timecode start")->trigger();
        QCOMPARE(answers.seen.value(0), QString("Timecode start of \"numbered_3\" (empty: none)"));
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        const auto picture = [&] {
            const auto shown = readPictureNumber(show.layer(1)->surface()->picture());
            return shown ? shown->number : -1;
        };

        std::atomic<bool> done = false;
        std::thread sending([&] {
            desk.run(Hour + 20, 60, 2000); // 01:00:00:20 on, 2.4 s
            done = true;
        });
        int worst = 0;
        int compared = 0;
        bool stopped = false; // the channel stopped playing while the timecode ran
        QElapsedTimer running;
        running.start();
        // Each change of the incoming timecode against the picture shown then.
        const QMetaObject::Connection watch =
            connect(&show.main->engine(), &PlayoutEngine::timecodeChanged, this, [&] {
                const auto& timecode = show.main->engine().snapshot().timecode;
                const auto label = parseTimecode(timecode.text, TimecodeRate::Fps25);
                if (done || running.elapsed() < 1000 || timecode.lock != "LOCKED" || !label)
                    return; // the first second goes to locking and seeking there
                worst = std::max(worst, int(std::abs(frameCount(*label, TimecodeRate::Fps25) -
                                                     Hour - picture())));
                ++compared;
                stopped = stopped || show.main->engine().channel(1).play != ChannelPlay::Playing;
            });
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        disconnect(watch);
        sending.join();
        QVERIFY(!stopped);
        qInfo("Following: %d looks, worst %d frames off the incoming timecode", compared, worst);
        QVERIFY(compared > 25); // a timecode a frame, after the first second
        QVERIFY2(worst <= 2, qPrintable(QString::number(worst)));
        // The timecode stopped: after the freewheel the channel holds.
        QTRY_COMPARE(show.main->engine().channel(1).play, ChannelPlay::Paused);
        // A locate shows its picture, held.
        desk.locate(Hour + 50);
        QTRY_COMPARE(picture(), 50);
        QCOMPARE(show.main->engine().channel(1).play, ChannelPlay::Paused);
    }

    void mtcOutMatchesThePictureShown()
    {
        TimecodeSettings settings;
        settings.active = true;
        settings.outChannel = 1;
        settings.offsetFrames = Hour;
        TimecodeShow show(settings);
        MtcReadBack reader;
        QVERIFY(reader.open());
        show.stageActive();
        const int clip = show.add(media("numbered_3.mp4"));
        show.load(1, clip);
        QTRY_COMPARE(show.label("pausedA"), QString("PAUSED"));
        reader.take();
        show.click("btnResume");
        // The pictures as they are shown, each with the moment it was first seen.
        QList<std::pair<int64_t, int>> shown;
        const QMetaObject::Connection watch =
            connect(&show.main->engine(), &PlayoutEngine::positionChanged, this, [&] {
                const auto number = readPictureNumber(show.layer(1)->surface()->picture());
                if (number && (shown.isEmpty() || shown.last().second != number->number))
                    shown.append({MtcOutput::steadyMicroseconds(), number->number});
            });
        QTRY_VERIFY_WITH_TIMEOUT(show.main->engine().channel(1).play != ChannelPlay::Playing,
                                 10000);
        disconnect(watch);
        // Where each quarter frame put the clip's clock as it arrived, against the picture
        // shown then: within a frame of it.
        QList<double> outside; // how far outside the picture's own frame the clock was
        for (const auto& [reading, atUs] : reader.take()) {
            const auto picture = std::find_if(shown.crbegin(), shown.crend(),
                                              [&](const auto& seen) { return seen.first <= atUs; });
            if (reading.fullFrame || picture == shown.crend())
                continue;
            const double clock = double(frameCount(reading.timecode, TimecodeRate::Fps25) - Hour) +
                                 reading.quarters / 4.0;
            outside.append(std::max(0.0, std::abs(clock - picture->second - 0.5) - 0.5));
        }
        std::sort(outside.begin(), outside.end());
        // Four a frame over four seconds.
        QVERIFY2(outside.size() >= 300, qPrintable(QString::number(outside.size())));
        const double usual = outside.at(outside.size() * 99 / 100);
        qInfo("MTC out: %d quarter frames against the picture shown, outside it by %.2f frames "
              "at the 99th percentile, %.2f at most",
              int(outside.size()), usual, outside.last());
        // Within a frame of the picture; a moment the console paints late may show more.
        QVERIFY2(usual <= 1, qPrintable(QString::number(usual)));
        QVERIFY2(outside.last() <= 2, qPrintable(QString::number(outside.last())));
    }
};

QTEST_MAIN(TestTimecodeConsole)
#include "test_timecode_console.moc"
