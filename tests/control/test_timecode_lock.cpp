// The incoming timecode's lock, freewheel and jumps, driven by linear timecode that libltc
// encodes and the console's reader reads back; which cues the timecode fires; its settings.
#include "control/ltc_reader.h"
#include "control/timecode_cues.h"
#include "control/timecode_lock.h"
#include "control/timecode_settings.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <ltc.h>
#include <vector>

namespace {
constexpr int Rate = 48000;
constexpr int Fps = 25;
constexpr int SamplesPerFrame = Rate / Fps;
constexpr int64_t FrameUs = 1000000 / Fps;
const int64_t Hour = frameCount({1, 0, 0, 0}, TimecodeRate::Fps25);

// Linear timecode as a sound input would carry it: frames of labels and stretches of silence.
class LtcSignal {
public:
    LtcSignal()
        : m_encoder(ltc_encoder_create(Rate, Fps, LTC_TV_625_50, 0))
    {
    }
    ~LtcSignal() { ltc_encoder_free(m_encoder); }

    // `count` frames labelled from `first` on.
    void frames(int64_t first, int count)
    {
        for (int64_t frame = first; frame < first + count; ++frame) {
            const Timecode t = timecodeAt(frame, TimecodeRate::Fps25);
            SMPTETimecode label{};
            label.hours = uint8_t(t.hours);
            label.mins = uint8_t(t.minutes);
            label.secs = uint8_t(t.seconds);
            label.frame = uint8_t(t.frames);
            ltc_encoder_set_timecode(m_encoder, &label);
            ltc_encoder_encode_frame(m_encoder);
            ltcsnd_sample_t* bytes = nullptr;
            const int size = ltc_encoder_get_bufferptr(m_encoder, &bytes, 1);
            for (int i = 0; i < size; ++i)
                samples.push_back((float(bytes[i]) - 128) / 127);
        }
    }
    void silence(int frameCount)
    {
        samples.resize(samples.size() + size_t(frameCount) * SamplesPerFrame, 0.f);
    }
    int64_t framesSoFar() const { return int64_t(samples.size()) / SamplesPerFrame; }

    std::vector<float> samples;

private:
    LTCEncoder* m_encoder;
};

struct Reading {
    int64_t frame;
    int64_t atUs;
};

// What the reader reads from the signal, a capture buffer at a time, each label placed at
// the start of its frame, give or take `jitterUs`.
QList<Reading> read(const LtcSignal& signal, int jitterUs = 0)
{
    LtcReader reader(Rate, Fps);
    QList<Reading> readings;
    QRandomGenerator random(7);
    for (size_t at = 0; at < signal.samples.size(); at += 256) {
        const size_t count = std::min<size_t>(256, signal.samples.size() - at);
        for (const LtcLabel& label : reader.write(signal.samples.data() + at, count, int64_t(at))) {
            const int64_t jitter = jitterUs ? random.bounded(-jitterUs, jitterUs + 1) : 0;
            readings.append({frameCount(label.timecode, TimecodeRate::Fps25),
                             label.startSample * 1000000 / Rate + jitter});
        }
    }
    return readings;
}

// The lock as it stands at each frame's start, readings fed as their moment comes.
struct Run {
    QList<TimecodeLock::Now> atFrame;
};

Run follow(const QList<Reading>& readings, int64_t frames, int freewheelMs)
{
    TimecodeLock lock;
    lock.setFreewheelMs(freewheelMs);
    Run run;
    int next = 0;
    for (int64_t frame = 0; frame < frames; ++frame) {
        // A label is read whole at the end of its frame.
        const int64_t nowUs = frame * FrameUs + FrameUs / 2;
        while (next < readings.size() && readings.at(next).atUs + FrameUs <= nowUs) {
            lock.reading(readings.at(next).frame, readings.at(next).atUs);
            ++next;
        }
        run.atFrame.append(lock.at(nowUs));
    }
    return run;
}
} // namespace

class TestTimecodeLock : public QObject {
    Q_OBJECT
private slots:
    void theReaderReadsWhatWasSent()
    {
        LtcSignal signal;
        signal.frames(Hour, 50);
        const QList<Reading> readings = read(signal);
        QVERIFY(readings.size() >= 48); // the first may go to finding the signal's level
        for (const Reading& r : readings) {
            QCOMPARE(r.frame - Hour, (r.atUs + FrameUs / 2) / FrameUs);
        }
    }

    void locksAtOnceAndRunsThroughShortDropouts()
    {
        LtcSignal signal;
        signal.silence(10);
        signal.frames(Hour, 100);
        signal.silence(25); // 1 s, under the freewheel's 2 s
        signal.frames(Hour + 125, 100);
        const Run run = follow(read(signal, 3000), signal.framesSoFar(), 2000);
        QCOMPARE(run.atFrame.at(9).state, TimecodeLockState::NoSignal);
        // Locked within two frames of the signal's start.
        int lockedAt = -1;
        for (int i = 0; i < run.atFrame.size() && lockedAt < 0; ++i)
            if (run.atFrame.at(i).state == TimecodeLockState::Locked)
                lockedAt = i;
        QVERIFY2(lockedAt >= 10 && lockedAt <= 12, qPrintable(QString::number(lockedAt)));
        for (int i = lockedAt; i < run.atFrame.size(); ++i) {
            const TimecodeLock::Now& now = run.atFrame.at(i);
            // Through the dropout it runs on: one timeline, within a frame of the true time.
            QCOMPARE(now.timeline, run.atFrame.at(lockedAt).timeline);
            QVERIFY(now.running);
            QVERIFY2(std::abs(now.frame - double(Hour + i - 10) - 0.5) <= 1.0,
                     qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(now.frame - Hour)));
            if (i > lockedAt)
                QVERIFY(now.frame >= run.atFrame.at(i - 1).frame); // never back, for all the jitter
        }
        QCOMPARE(run.atFrame.at(120).state, TimecodeLockState::Freewheel);
        QCOMPARE(run.atFrame.at(110 + 25 + 5).state, TimecodeLockState::Locked);
    }

    void aDropoutBeyondTheFreewheelStopsAndHolds()
    {
        LtcSignal signal;
        signal.frames(Hour, 50);
        signal.silence(100); // 4 s
        signal.frames(Hour + 150, 25);
        const Run run = follow(read(signal), signal.framesSoFar(), 1000);
        const TimecodeLock::Now lost = run.atFrame.at(50 + 4 + 25 + 3);
        QCOMPARE(lost.state, TimecodeLockState::NoSignal);
        QVERIFY(!lost.running);
        // Held where the freewheel ended: the last label, the gap and a second on.
        QVERIFY2(std::abs(lost.frame - double(Hour + 50 + 4 + 25)) <= 1.0,
                 qPrintable(QString::number(lost.frame - Hour)));
        QCOMPARE(run.atFrame.at(140).frame, lost.frame);
        const TimecodeLock::Now back = run.atFrame.last();
        QCOMPARE(back.state, TimecodeLockState::Locked);
        QCOMPARE(back.timeline, lost.timeline + 1);
        QVERIFY(std::abs(back.frame - double(Hour + 174) - 0.5) <= 1.0);
    }

    // A jump is believed at its second label; one bad label moves nothing.
    void aJumpIsBelievedAtItsSecondLabelAndOneBadLabelIsNot()
    {
        LtcSignal signal;
        signal.frames(Hour, 50);
        signal.frames(2 * Hour, 1); // one label out of place
        signal.frames(Hour + 51, 49);
        signal.frames(2 * Hour + 100, 50); // the source jumped an hour on
        const Run run = follow(read(signal), signal.framesSoFar(), 2000);
        const int timeline = run.atFrame.at(10).timeline;
        for (int i = 10; i < 101; ++i) {
            QCOMPARE(run.atFrame.at(i).timeline, timeline);
            QVERIFY(std::abs(run.atFrame.at(i).frame - double(Hour + i) - 0.5) <= 1.0);
        }
        // The jump's first label is read at the end of frame 100: believed at the end of 101.
        QCOMPARE(run.atFrame.at(101).timeline, timeline);
        QVERIFY(run.atFrame.at(101).frame < double(2 * Hour));
        QCOMPARE(run.atFrame.at(102).timeline, timeline + 1);
        QVERIFY(std::abs(run.atFrame.at(102).frame - double(2 * Hour + 102) - 0.5) <= 1.0);
        QCOMPARE(run.atFrame.last().state, TimecodeLockState::Locked);
    }

    void aRepeatedLabelHoldsAndALocateIsBelievedAtOnce()
    {
        LtcSignal signal;
        signal.frames(Hour, 25);
        for (int i = 0; i < 10; ++i)
            signal.frames(Hour + 25, 1); // the source stopped on a frame
        const Run run = follow(read(signal), signal.framesSoFar(), 2000);
        QVERIFY(!run.atFrame.last().running);
        QCOMPARE(run.atFrame.last().frame, double(Hour + 25));
        QCOMPARE(run.atFrame.last().state, TimecodeLockState::Locked);

        TimecodeLock lock;
        lock.reading(Hour, 0);
        const int timeline = lock.at(0).timeline;
        lock.locate(Hour + 500, 100000);
        const TimecodeLock::Now located = lock.at(200000);
        QCOMPARE(located.frame, double(Hour + 500));
        QVERIFY(!located.running);
        QCOMPARE(located.timeline, timeline + 1);
        // MTC starts from there: its first label, two frames on, goes on the same timeline.
        lock.reading(Hour + 502, 300000);
        QVERIFY(lock.at(300000).running);
        QCOMPARE(lock.at(300000).timeline, timeline + 1);
    }

    // Each row: the timecode's course (frame, running, timeline) and the cues fired at each.
    void cuesFireOncePassingForward_data()
    {
        QTest::addColumn<QList<QList<double>>>("course"); // frame, running, timeline
        QTest::addColumn<QStringList>("fired");           // the cue ids fired at each step
        // Cues: 1 at 100, 2 at 200, 3 at 200 as well.
        QTest::newRow("running through")
            << QList<QList<double>>{{90, 1, 1}, {100, 1, 1}, {150, 1, 1}, {250, 1, 1}, {300, 1, 1}}
            << QStringList{"", "1", "", "2 3", ""};
        QTest::newRow("held at a cue fires nothing")
            << QList<QList<double>>{{90, 0, 1}, {100, 0, 1}, {120, 0, 1}}
            << QStringList{"", "", ""};
        QTest::newRow("back before a cue arms it again")
            << QList<QList<double>>{{90, 1, 1}, {110, 1, 1}, {50, 1, 2}, {110, 1, 2}}
            << QStringList{"", "1", "", "1"};
        QTest::newRow("back but not before it")
            << QList<QList<double>>{{90, 1, 1}, {110, 1, 1}, {105, 1, 2}, {150, 1, 2}}
            << QStringList{"", "1", "", ""};
        QTest::newRow("a jump over a cue fires nothing")
            << QList<QList<double>>{{90, 1, 1}, {150, 1, 2}, {180, 1, 2}}
            << QStringList{"", "", ""};
        QTest::newRow("landing on a cue fires it as it runs")
            << QList<QList<double>>{{10, 1, 1}, {200, 0, 2}, {200.5, 1, 2}}
            << QStringList{"", "", "2 3"};
        QTest::newRow("the first lock past a cue fires nothing")
            << QList<QList<double>>{{120, 1, 1}, {130, 1, 1}} << QStringList{"", ""};
    }
    void cuesFireOncePassingForward()
    {
        QFETCH(QList<QList<double>>, course);
        QFETCH(QStringList, fired);
        TimecodeCuePasses passes;
        passes.setCues({{1, 100, 11}, {2, 200, 12}, {3, 200, 13}});
        for (int i = 0; i < course.size(); ++i) {
            QStringList ids;
            for (const TimecodeCue& cue : passes.advance(
                     course.at(i).at(0), course.at(i).at(1) != 0, int(course.at(i).at(2))))
                ids.append(QString::number(cue.id));
            QCOMPARE(ids.join(' '), fired.at(i));
        }
    }

    void cuesKeepWhetherTheyFiredWhenTheListChanges()
    {
        TimecodeCuePasses passes;
        passes.setCues({{1, 100, 11}});
        passes.advance(90, true, 1);
        QCOMPARE(passes.advance(110, true, 1).size(), 1);
        // A cue added behind the timecode waits for it to come round; one ahead fires.
        passes.setCues({{1, 100, 11}, {2, 105, 12}, {3, 120, 13}});
        const QList<TimecodeCue> fired = passes.advance(130, true, 1);
        QCOMPARE(fired.size(), 1);
        QCOMPARE(fired.first().id, 3);
    }

    // The settings file as an operator may have edited it: what is wrong falls back to the
    // defaults, a device name with commas is read whole, and what is saved is read back.
    void theSettingsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(TimecodeSettings::FileName);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nactive=true\nsource=LTC\ninput=HDA Intel PCH, ALC892 Analog\n"
                   "rate=29.97df\nfreewheel=20000\nmtcout=b\nltcout=\noffset=01:00:00:00\n"
                   "follow=C\n");
        file.close();
        TimecodeSettings read = TimecodeSettings::load(path);
        QVERIFY(read.active);
        QCOMPARE(read.source, TimecodeSettings::Source::Ltc);
        QCOMPARE(read.input, QString("HDA Intel PCH, ALC892 Analog"));
        QCOMPARE(read.rate, TimecodeRate::Fps2997Drop);
        QCOMPARE(read.freewheelMs, 2000); // beyond 10 s: the default
        QCOMPARE(read.outChannel, 2);
        QCOMPARE(read.offsetFrames, frameCount({1, 0, 0, 0}, TimecodeRate::Fps2997Drop));
        QCOMPARE(read.followChannel, 0);

        read.freewheelMs = 0;
        read.followChannel = 1;
        read.ltcOutput = "USB Audio";
        QVERIFY(read.save(path));
        const TimecodeSettings back = TimecodeSettings::load(path);
        QCOMPARE(back.freewheelMs, 0);
        QCOMPARE(back.followChannel, 1);
        QCOMPARE(back.ltcOutput, QString("USB Audio"));
        QCOMPARE(back.offsetFrames, read.offsetFrames);
        QCOMPARE(back.input, read.input);
    }
};

QTEST_GUILESS_MAIN(TestTimecodeLock)
#include "test_timecode_lock.moc"
