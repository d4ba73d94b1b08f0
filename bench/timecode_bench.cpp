// Timecode:
//   lock     500 starts of LTC (libltc, at a random point of a frame) and of MTC (at a random
//            quarter frame): frames from the signal's start until LOCKED (median, largest);
//   follow   Player A follows MTC sent for SECONDS (600) from 01:00:00:00 by a clock on the
//            same JACK server, its clip (numbered pictures at 25 a second) starting there:
//            each picture painted against where the timecode is at that moment, in frames
//            (median, 99th percentile, largest; the first 2 s go to locking);
//   mtcout   Player A plays the numbered clip for SECONDS (60) and sends MTC: each quarter
//            frame read back from JACK against the clip's clock at its arrival, in ms.
#include "../tests/media/numbered_frames.h"
#include "automation/action_runner.h"
#include "control/ltc_reader.h"
#include "control/midi_timecode.h"
#include "control/mtc_output.h"
#include "control/timecode_lock.h"
#include "control/timecode_settings.h"
#include "core/console_automation.h"
#include "core/timecode_control.h"
#include "data/timecode_store.h"
#include "engine/playout_engine.h"
#include "stage/output_window.h"
#include "stage/video_surface.h"

#include "bench_measure.h"
#include "bench_show.h"

#include <QApplication>
#include <QRandomGenerator>
#include <ltc.h>
#include <mutex>
#include <rtmidi/RtMidi.h>

namespace {
constexpr int Fps = 25;
constexpr double FrameMs = 1000.0 / Fps;
// The frame count of 01:00:00:00 at 25 fps. It is used as the starting label for MTC and as the
// offset removed from read-back frames.
const int64_t Hour = frameCount({1, 0, 0, 0}, TimecodeRate::Fps25);

int64_t nowUs()
{
    // Uses the same steady clock as MtcOutput, so picture times, quarter-frame arrivals and the
    // desk's start time share one time base.
    return MtcOutput::steadyMicroseconds();
}

// Median, 99th percentile and largest are taken over absolute offsets; percentile 1.0 is the
// largest. The signed median is taken over the raw values and shows whether the pictures run early
// or late on average.
void reportFrames(const char* what, const QList<double>& frames)
{
    QList<double> sizes;
    for (const double f : frames)
        sizes.append(std::abs(f));
    std::printf("%s: %d samples, median %.2f frames, 99th percentile %.2f, largest %.2f (signed: "
                "median %.2f)\n",
                what, int(frames.size()), percentile(sizes, 0.5), percentile(sizes, 0.99),
                percentile(sizes, 1.0), percentile(frames, 0.5));
}

void benchLock()
{
    // A fixed seed of 5 makes every run draw the same start points.
    QRandomGenerator random(5);
    QList<double> ltc;
    QList<double> mtc;
    constexpr int Rate = 48000;
    // 48000 / 25 = 1920 samples per frame.
    constexpr int PerFrame = Rate / Fps;
    for (int run = 0; run < 500; ++run) {
        // LTC from a random point of a frame, after a stretch of silence.
        LTCEncoder* encoder = ltc_encoder_create(Rate, Fps, LTC_TV_625_50, 0);
        // The silence lasts from 0 up to just under three frames (5760 samples) before the signal
        // begins.
        std::vector<float> samples(size_t(random.bounded(PerFrame * 3)), 0.f);
        const size_t signalStart = samples.size();
        SMPTETimecode label{};
        label.hours = 1;
        // The first label is 01:00:00 with a random frame from 0 to 19.
        label.frame = uint8_t(random.bounded(20));
        ltc_encoder_set_timecode(encoder, &label);
        for (int frame = 0; frame < 10; ++frame) {
            ltc_encoder_encode_frame(encoder);
            ltcsnd_sample_t* bytes = nullptr;
            const int size = ltc_encoder_get_bufferptr(encoder, &bytes, 1);
            for (int i = 0; i < size; ++i)
                samples.push_back((float(bytes[i]) - 128) / 127);
            ltc_encoder_inc_timecode(encoder);
        }
        ltc_encoder_free(encoder);
        const size_t cut = size_t(random.bounded(PerFrame)); // starts within a frame
        LtcReader reader(Rate, Fps);
        TimecodeLock lock;
        // Reading begins cut samples into the signal and moves in blocks of 256 samples at their
        // absolute positions. This puts label times and endUs on the same microsecond axis. As a
        // result, lock latency is measured in steps of 256 samples, about 5.3 ms.
        for (size_t at = signalStart + cut; at < samples.size(); at += 256) {
            const size_t count = std::min<size_t>(256, samples.size() - at);
            for (const LtcLabel& l : reader.write(samples.data() + at, count, int64_t(at)))
                lock.reading(frameCount(l.timecode, TimecodeRate::Fps25),
                             l.startSample * 1000000 / Rate);
            const int64_t endUs = int64_t(at + count) * 1000000 / Rate;
            if (lock.at(endUs).state == TimecodeLockState::Locked) {
                // Counts frames from where reading began. For example, with 1000 samples cut and a
                // lock at the end of the tenth block, 2560 / 1920 gives 1.33 frames. A run that
                // never locks within the ten frames adds nothing, so there can be fewer than 500
                // samples.
                ltc.append(double(at + count - signalStart - cut) / PerFrame);
                break;
            }
        }
        // MTC from a random quarter frame.
        MtcDecoder decoder;
        TimecodeLock mtcLock;
        // The first quarter frame is 0 to 7. Quarter q arrives at q × 10 ms, the quarter-frame
        // spacing at 25 fps. Each group of eight quarters carries a label two frames later than
        // the group before: quarter 13 sends piece 5 of Hour + 2.
        const int first = random.bounded(8);
        for (int quarter = first; quarter < first + 40; ++quarter) {
            const Timecode t = timecodeAt(Hour + quarter / 8 * 2, TimecodeRate::Fps25);
            const int64_t atUs = int64_t(quarter) * 10000;
            if (const auto reading =
                    decoder.quarterFrame(mtcQuarterFrames(t, TimecodeRate::Fps25)[quarter % 8]))
                mtcLock.reading(double(frameCount(reading->timecode, TimecodeRate::Fps25)) +
                                    reading->quarters / 4.0,
                                atUs);
            if (mtcLock.at(atUs).state == TimecodeLockState::Locked) {
                // Quarters received, counted as frames. For example, with first 3 and a lock at
                // quarter 18, 16 quarters give 4 frames.
                mtc.append((quarter - first + 1) / 4.0);
                break;
            }
        }
    }
    reportFrames("LTC: frames from the signal's start to LOCKED", ltc);
    reportFrames("MTC: frames from the first quarter frame to LOCKED", mtc);
}

// The numbered clip's picture shown on Player A's layer, as it changes.
struct PictureWatch {
    VideoSurface* surface;
    int last = -1;
    // Each new picture's number with the moment it was seen.
    QList<std::pair<int64_t, int>> seen;
    // Records a picture only when its number changes, stamped with the moment it was first seen.
    // benchFollow polls this every millisecond.
    void look()
    {
        const auto shown = readPictureNumber(surface->picture());
        if (shown && shown->number != last) {
            last = shown->number;
            seen.append({nowUs(), shown->number});
        }
    }
};

// The picture's number against a frame count, both modulo the clip's 100 numbers.
double numberedOff(int number, double frame)
{
    // fmod keeps the sign of number − frame, so the first result lies between −100 and 100. It is
    // then folded into [−50, 50). For example, number 3 at frame 298.6 gives −95.6, which becomes
    // 4.4.
    double off = std::fmod(double(number) - frame, 100.0);
    if (off >= 50)
        off -= 100;
    if (off < -50)
        off += 100;
    return off;
}

std::unique_ptr<Console> startTimecodeConsole(const QTemporaryDir& dir,
                                              const TimecodeSettings& timecode, const QString& clip)
{
    // The timecode settings are saved before the Console is built, so it starts with them. A
    // failure at any step returns null.
    const std::optional<SettingsFiles> settings = makeBenchShow(dir);
    if (!settings || !timecode.save(settings->path(TimecodeSettings::FileName)))
        return nullptr;
    auto console = std::make_unique<Console>(*settings, PlatformServices{});
    if (!console->start())
        return nullptr;
    MainWindow* main = console->main();
    main->addClips({clip});
    benchButton(main, "btnScreen1")->click();
    ConsoleAutomation& automation = main->automation();
    // Sets the clip start on the current playlist row's "codice" and then reloads the timecode
    // control, so the new start takes effect before playback.
    automation.timecodeStore().setClipStart(int(main->database().playlist.integer("codice")),
                                            "01:00:00:00");
    automation.timecode().reload();
    benchButton(main, "btnLayerA")->click();
    benchButton(main, "btnPlayA")->click(); // loaded, paused
    pause(1000);
    return console;
}

int benchFollow(const QString& clip, int seconds)
{
    MtcOutput desk; // a clock sending MTC on the same JACK server
    // Opened before the probe below, so that its port already exists to be found.
    if (const auto error = desk.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 1;
    }
    QString port;
    {
        // Looks for a port whose name contains MtcOutput::PortName, and the last match wins. If
        // there is no match, port stays empty.
        RtMidiIn probe(RtMidi::UNIX_JACK, "Quillon bench probe");
        for (unsigned i = 0; i < probe.getPortCount(); ++i)
            if (QString::fromStdString(probe.getPortName(i)).contains(MtcOutput::PortName))
                port = QString::fromStdString(probe.getPortName(i));
    }
    TimecodeSettings settings;
    settings.active = true;
    settings.source = TimecodeSettings::Source::Mtc;
    settings.input = port;
    settings.followChannel = 1;
    QTemporaryDir dir;
    const std::unique_ptr<Console> console = startTimecodeConsole(dir, settings, clip);
    if (!console)
        return 1;
    PictureWatch watch{static_cast<OutputWindow*>(console->window("playout"))->surface()};
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    QObject::connect(&poll, &QTimer::timeout, [&] { watch.look(); });
    poll.start(1);
    const int64_t startUs = nowUs();
    // The clip starts at the same label the desk starts from. The expected frame at any moment is
    // therefore (elapsed µs) × 25 / 10⁶, compared modulo 100 with the picture's number.
    desk.follow(double(Hour), startUs, true);
    pause(seconds * 1000);
    desk.silence();
    QList<double> off;
    for (const auto& [atUs, number] : watch.seen)
        if (atUs - startUs > 2000000)
            off.append(numberedOff(number, double(atUs - startUs) * Fps / 1e6));
    reportFrames("Picture painted against the incoming timecode", off);
    console->main()->closeWithoutAsking();
    return 0;
}

struct MtcReadBack {
    // RtMidi calls received on its own thread. The lock guards pieces against the reading done
    // after the port closes.
    std::mutex lock;
    // Each quarter frame: its arrival, and the frame it stands for (label + piece / 4).
    QList<std::pair<int64_t, double>> pieces;
    MtcDecoder decoder;
    std::array<int, 8> values{};

    static void received(double, std::vector<unsigned char>* message, void* self)
    {
        auto* r = static_cast<MtcReadBack*>(self);
        // Only two-byte quarter-frame messages (status 0xF1) are kept.
        if (message->size() != 2 || message->at(0) != 0xF1)
            return;
        const std::lock_guard guard(r->lock);
        // The high nibble is the piece index 0 to 7, and the low nibble is that piece's data.
        const int piece = message->at(1) >> 4;
        r->values[size_t(piece)] = message->at(1) & 0x0F;
        r->decoder.quarterFrame(message->at(1));
        r->pieces.append({nowUs(), double(piece) / 4});
        // With MTC's nibble order, frames come from pieces 0 and 1, seconds from 2 and 3, minutes
        // from 4 and 5, and hours from 6 and 7. The & 1 keeps only the hour bit of piece 7. The
        // label is added to the last eight entries, each already holding piece / 4; for example,
        // piece 5 becomes label + 1.25.
        if (piece == 7) { // the label the eight pieces carried, for the eight of them
            const Timecode t{(r->values[6] | (r->values[7] & 1) << 4),
                             r->values[4] | r->values[5] << 4, r->values[2] | r->values[3] << 4,
                             r->values[0] | r->values[1] << 4};
            const double label = double(frameCount(t, TimecodeRate::Fps25));
            for (qsizetype i = std::max<qsizetype>(0, r->pieces.size() - 8); i < r->pieces.size();
                 ++i)
                r->pieces[i].second += label;
        }
    }
};

int benchMtcOut(const QString& clip, int seconds)
{
    TimecodeSettings settings;
    settings.active = true;
    settings.outChannel = 1;
    // The comparison below subtracts Hour from every read-back frame, to match this offset.
    settings.offsetFrames = Hour;
    QTemporaryDir dir;
    const std::unique_ptr<Console> console = startTimecodeConsole(dir, settings, clip);
    if (!console)
        return 1;
    MtcReadBack readBack;
    RtMidiIn in(RtMidi::UNIX_JACK, "Quillon bench reader");
    for (unsigned i = 0; i < in.getPortCount(); ++i)
        if (QString::fromStdString(in.getPortName(i)).contains(MtcOutput::PortName)) {
            // RtMidi's three flags are sysex, timing and active sensing. Passing false for timing
            // lets the quarter frames through.
            in.ignoreTypes(false, false, true);
            in.setCallback(&MtcReadBack::received, &readBack);
            in.openPort(i);
        }
    // The clip's clock: each position report with its moment.
    QList<std::pair<int64_t, double>> clock;
    PlayoutEngine& engine = console->main()->engine();
    QObject::connect(&engine, &PlayoutEngine::positionChanged, [&](int channel) {
        if (channel == 1)
            clock.append({nowUs(), double(engine.channel(1).position) * Fps / 1e6});
    });
    engine.resume(1);
    pause(seconds * 1000);
    engine.pause(1);
    // Leaves time for the last quarter frames to arrive before the port closes.
    pause(200);
    in.closePort();
    QList<double> offMs;
    const std::lock_guard guard(readBack.lock);
    qsizetype last = 0; // the clock's last report before the quarter frame
    for (const auto& [atUs, frame] : readBack.pieces) {
        // Pieces arrive in time order, so last only ever moves forward and the two lists are
        // merged in one pass.
        while (last + 1 < clock.size() && clock.at(last + 1).first <= atUs)
            ++last;
        // Skips a piece when there is no clock report at or before it. It also skips pieces still
        // below Hour, whose group never completed so no label was added, and the first second
        // after the clock's first report.
        if (clock.isEmpty() || clock.at(last).first > atUs || frame < double(Hour) ||
            atUs - clock.first().first < 1000000)
            continue;
        // Extrapolates from the last report. For example, a piece at Hour + 100.25 against a clip
        // frame of 100.1 gives 0.15 × 40 = 6 ms.
        const double clipFrame =
            clock.at(last).second + double(atUs - clock.at(last).first) * Fps / 1e6;
        offMs.append((frame - double(Hour) - clipFrame) * FrameMs);
    }
    report("Quarter frame read back against the clip's clock (sent minus clip, absolute)", [&] {
        QList<double> sizes;
        for (const double ms : offMs)
            sizes.append(std::abs(ms));
        return sizes;
    }());
    std::printf("signed median %.2f ms, spread (95th - 5th percentile) %.2f ms\n",
                percentile(offMs, 0.5), percentile(offMs, 0.95) - percentile(offMs, 0.05));
    console->main()->closeWithoutAsking();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode == "lock") {
        benchLock();
        return 0;
    }
    if ((mode == "follow" || mode == "mtcout") && arguments.size() >= 3) {
        // The default length is 600 s for follow and 60 s for mtcout. A SECONDS argument that is
        // not a number becomes 0.
        const int seconds = arguments.value(3, mode == "follow" ? "600" : "60").toInt();
        return mode == "follow" ? benchFollow(arguments.at(2), seconds)
                                : benchMtcOut(arguments.at(2), seconds);
    }
    // Any mode other than lock, or follow or mtcout given without a clip, prints usage and exits
    // with code 2.
    std::fprintf(stderr, "usage: %s lock | follow CLIP [SECONDS] | mtcout CLIP [SECONDS]\n",
                 argv[0]);
    return 2;
}
