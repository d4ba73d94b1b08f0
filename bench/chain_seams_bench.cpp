// What the audience sees and hears where clips meet. Player A chains numbered clips (each
// picture one flat colour telling its clip and number, tests/media/numbered_frames.h; the
// sound one continuous tone) with "NEXT CLIP" and "REPEAT PLAYLIST" for SECONDS, then the
// operator sets its end status to "LOOP" and the clip on air loops for LOOP_SECONDS. All the
// while FFmpeg's X11 grabber records the middle of layer A's window 100 times a second, and
// its Pulse input records the sound server's output.
//
// Each file's name ends in its rate ("...-25p.mov"). For every seam (a clip's last picture
// followed by a first one) it prints how long the last picture stayed against its ordinary
// step, the pictures skipped and the grabs in between that showed no numbered picture (black,
// the layer's colour), then per incoming clip. For the sound, every place where the tone is
// not whole (silence, two sounds at once, a jump larger than the tone's own) is listed against
// the nearest seam, and every seam's largest step from one sample to the next.
#include "channels/channel_panel.h"
#include "core/console.h"
#include "core/console_application.h"
#include "core/main_window.h"
#include "engine/playout_engine.h"
#include "media/numbered_frames.h"
#include "media/sound_output_settings.h"
#include "stage/output_window.h"
#include "stage/video_surface.h"

#include "bench_measure.h"
#include "bench_show.h"

#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {
constexpr int GrabRate = 100;
constexpr int GrabSide = 8; // pixels of the grabbed square
constexpr double GrabMs = 1000.0 / GrabRate;
constexpr int SoundRate = 48000;
// The tone: 440 Hz at an eighth of full scale (FFmpeg's sine source).
constexpr double ToneAmplitude = 4096;
const double ToneStep = 2 * M_PI * 440 / SoundRate * ToneAmplitude; // largest natural step

struct Clip {
    QString label; // the file's name without its number and extension: "h264-25p"
    double stepMs = 40;
    int pictures = 100;
};

// A run of grabs that read the same.
struct Run {
    std::optional<PictureNumber> picture; // none: no numbered picture
    int first = 0;                        // grab index
    int length = 0;
};

struct Seam {
    PictureNumber last, next;
    double ms = 0;      // from the last picture's first grab to the next one's
    int unnumbered = 0; // grabs between them showing no numbered picture
    int skipped = 0;    // pictures of either clip never seen at the seam
};

QList<Run> runsOf(const QList<std::optional<PictureNumber>>& grabs)
{
    QList<Run> runs;
    for (int i = 0; i < grabs.size(); ++i) {
        if (!runs.isEmpty() && runs.last().picture == grabs.at(i))
            ++runs.last().length;
        else
            runs.append({grabs.at(i), i, 1});
    }
    return runs;
}

// Seams: a numbered picture followed (after unnumbered grabs, if any) by another clip's or
// an earlier picture of the same clip. Pictures skipped inside a clip are told as they come.
QList<Seam> findSeams(const QList<Run>& runs, const QMap<int, Clip>& clips, int& skippedInside)
{
    QList<Seam> seams;
    int previous = -1; // the last run with a numbered picture
    int unnumbered = 0;
    for (int i = 0; i < runs.size(); ++i) {
        if (!runs.at(i).picture) {
            if (previous >= 0)
                unnumbered += runs.at(i).length;
            continue;
        }
        if (previous >= 0) {
            const PictureNumber last = *runs.at(previous).picture;
            const PictureNumber next = *runs.at(i).picture;
            const double ms = (runs.at(i).first - runs.at(previous).first) * GrabMs;
            if (next.clip != last.clip || next.number < last.number) {
                const int lastNumber = clips.value(last.clip).pictures - 1;
                seams.append({last, next, ms, unnumbered, lastNumber - last.number + next.number});
            } else if (next.number > last.number + 1) {
                skippedInside += next.number - last.number - 1;
                std::printf("skipped inside %s: %d:%02d -> %d:%02d, %.2f s into the recording\n",
                            qPrintable(clips.value(last.clip).label), last.clip, last.number,
                            next.clip, next.number, runs.at(i).first * GrabMs / 1000);
            }
        }
        previous = i;
        unnumbered = 0;
    }
    return seams;
}

// The pictures at the seams into each clip (or, for loops, of each clip into itself).
void summarisePictures(const char* kind, const QList<Seam>& seams, const QMap<int, Clip>& clips)
{
    QMap<int, QList<double>> offBy; // by incoming clip: ms beyond the outgoing ordinary step
    QMap<int, int> skipped, unnumbered;
    for (const Seam& seam : seams) {
        offBy[seam.next.clip].append(seam.ms - clips.value(seam.last.clip).stepMs);
        skipped[seam.next.clip] += seam.skipped;
        unnumbered[seam.next.clip] += seam.unnumbered;
    }
    for (auto it = offBy.cbegin(); it != offBy.cend(); ++it) {
        QList<double> magnitude;
        for (double ms : it.value())
            magnitude.append(std::abs(ms));
        std::printf("%s seams into %-10s %3d, last picture held beyond one step median %+.0f ms, "
                    "worst %.0f ms; pictures skipped %d; grabs without a numbered picture %d\n",
                    kind, qPrintable(clips.value(it.key()).label), int(it.value().size()),
                    percentile(it.value(), 0.5), percentile(magnitude, 1.0),
                    skipped.value(it.key()), unnumbered.value(it.key()));
    }
}

// Where the recorded tone is not whole, and the largest sample step at each seam. The seams
// are placed by the clips' lengths from the sound's start; those after `loopFrom` seconds of
// sound are the looping clip's.
void reportSound(const QByteArray& recorded, const QList<int>& order, const QMap<int, Clip>& clips,
                 double loopFrom)
{
    const auto* pcm = reinterpret_cast<const int16_t*>(recorded.constData());
    const qsizetype frames = recorded.size() / 4;
    const auto left = [pcm](qsizetype i) { return int(pcm[2 * i]); };
    qsizetype onset = 0;
    while (onset < frames && std::abs(left(onset)) < ToneAmplitude / 2)
        ++onset;
    if (frames - onset < SoundRate) {
        std::printf("sound: less than a second of the tone was recorded\n");
        return;
    }
    // The seams' places in the sound (seconds from its start), and what met there.
    QList<double> seamAt;
    QStringList seamName;
    double t = 0;
    int current = 0;
    const double length = double(frames - onset) / SoundRate;
    while (true) {
        const Clip& clip = clips.value(order.at(current));
        t += clip.pictures * clip.stepMs / 1000;
        if (t >= length)
            break;
        const bool looping = t >= loopFrom;
        const int next = looping ? current : (current + 1) % int(order.size());
        seamAt.append(t);
        seamName.append(
            QStringLiteral("%1 %2 -> %3")
                .arg(looping ? "loop " : "chain", clip.label, clips.value(order.at(next)).label));
        current = next;
    }
    // Per period-long window: the peak (silence below half the tone, two sounds above one and
    // a half) and the largest step between neighbouring samples.
    constexpr int Window = SoundRate / 440 + 1;
    struct Trouble {
        double at = 0; // seconds from the sound's start
        double silentMs = 0, doubledMs = 0;
        int largestStep = 0;
    };
    QList<Trouble> troubles;
    QList<int> seamStep(seamAt.size(), 0);
    for (qsizetype start = onset; start + Window < frames; start += Window) {
        int peak = 0, step = 0;
        for (qsizetype i = start; i < start + Window; ++i) {
            peak = std::max(peak, std::abs(left(i)));
            if (i > onset)
                step = std::max(step, std::abs(left(i) - left(i - 1)));
        }
        const double at = double(start - onset) / SoundRate;
        const auto nearest =
            std::min_element(seamAt.cbegin(), seamAt.cend(), [at](double a, double b) {
                return std::abs(a - at) < std::abs(b - at);
            });
        if (nearest != seamAt.cend() && std::abs(*nearest - at) < 0.05) {
            int& s = seamStep[nearest - seamAt.cbegin()];
            s = std::max(s, step);
        }
        const bool silent = peak<ToneAmplitude / 2, doubled = peak> ToneAmplitude * 3 / 2;
        if (!silent && !doubled && step <= ToneStep * 1.25)
            continue;
        const double ms = 1000.0 * Window / SoundRate;
        if (troubles.isEmpty() || at - troubles.last().at > 0.05)
            troubles.append(Trouble{at});
        Trouble& trouble = troubles.last();
        trouble.silentMs += silent ? ms : 0;
        trouble.doubledMs += doubled ? ms : 0;
        trouble.largestStep = std::max(trouble.largestStep, step);
    }
    int atSeams = 0, elsewhere = 0;
    for (const Trouble& trouble : troubles) {
        const auto nearest =
            std::min_element(seamAt.cbegin(), seamAt.cend(), [&trouble](double a, double b) {
                return std::abs(a - trouble.at) < std::abs(b - trouble.at);
            });
        const bool atSeam = nearest != seamAt.cend() && std::abs(*nearest - trouble.at) < 0.1;
        (atSeam ? atSeams : elsewhere) += 1;
        std::printf("sound not whole at %.3f s (%s): silence %.1f ms, two sounds %.1f ms, largest "
                    "step %d (the tone's own: %.0f)\n",
                    trouble.at,
                    atSeam ? qPrintable(seamName.at(nearest - seamAt.cbegin())) : "no seam near",
                    trouble.silentMs, trouble.doubledMs, trouble.largestStep, ToneStep);
    }
    QMap<QString, int> worstStep;
    for (int i = 0; i < seamAt.size(); ++i) {
        const QString kind = seamName.at(i).left(5);
        worstStep[kind] = std::max(worstStep.value(kind), seamStep.at(i));
    }
    std::printf("sound: %.1f s of tone recorded, %d seams placed, troubles at seams %d, elsewhere "
                "%d; largest step at a chain seam %d, at a loop seam %d (the tone's own: %.0f)\n",
                length, int(seamAt.size()), atSeams, elsewhere, worstStep.value("chain"),
                worstStep.value("loop "), ToneStep);
}
} // namespace

int main(int argc, char* argv[])
{
    ConsoleApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const int seconds = arguments.value(1).toInt();
    const int loopSeconds = arguments.value(2).toInt();
    const QStringList files = arguments.mid(3);
    if (seconds <= 0 || loopSeconds <= 0 || files.size() < 2) {
        std::fprintf(stderr, "usage: %s SECONDS LOOP_SECONDS NUMBERED_FILE...\n",
                     qPrintable(arguments.first()));
        return 2;
    }
    // "3-mpeg2-25p.mov": clip 3, 25 pictures a second.
    QMap<int, Clip> clips;
    QList<int> order;
    static const QRegularExpression named("^(\\d)-(.*-(\\d+)p)$");
    for (const QString& file : files) {
        const QRegularExpressionMatch match = named.match(QFileInfo(file).completeBaseName());
        if (!match.hasMatch()) {
            std::fprintf(stderr, "not a numbered clip's name: %s\n", qPrintable(file));
            return 2;
        }
        order.append(match.captured(1).toInt());
        clips[order.last()] = {match.captured(2), 1000.0 / match.captured(3).toInt()};
    }
    QTemporaryDir dir;
    const std::unique_ptr<Console> console = startBenchConsole(dir);
    if (!console)
        return 1;
    MainWindow* main = console->main();
    addChainedClips(main, files);
    benchButton(main, "btnLayerA")->click();
    pause(500); // the stage's windows are shown and placed

    auto* layer = static_cast<OutputWindow*>(console->window("playout"));
    const QPoint middle = layer->mapToGlobal(layer->rect().center());
    QProcess grabber;
    grabber.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    grabber.start("ffmpeg", {"-hide_banner",
                             "-loglevel",
                             "error",
                             "-f",
                             "x11grab",
                             "-framerate",
                             QString::number(GrabRate),
                             "-video_size",
                             QStringLiteral("%1x%1").arg(GrabSide),
                             "-i",
                             QStringLiteral("%1+%2,%3")
                                 .arg(qEnvironmentVariable("DISPLAY"))
                                 .arg(middle.x() - GrabSide / 2)
                                 .arg(middle.y() - GrabSide / 2),
                             "-fps_mode",
                             "cfr",
                             "-r",
                             QString::number(GrabRate),
                             "-f",
                             "rawvideo",
                             "-pix_fmt",
                             "rgb24",
                             "-"});
    // The sound server's output (bench_env.sh's null sink "bench"), or the device Player A is
    // routed to (SOUND_OUTPUT, a null sink chain_seams.sh made). The recorder runs ahead of the
    // rest: a busy machine would otherwise drop what it has not taken yet.
    const QString routed = qEnvironmentVariable("SOUND_OUTPUT");
    if (!routed.isEmpty()) {
        SoundOutputSettings outputs;
        outputs.outputA = routed;
        main->engine().sound().setSettings(outputs);
        if (!main->engine().sound().missing().isEmpty()) {
            std::fprintf(stderr, "no sound output \"%s\"\n", qPrintable(routed));
            return 1;
        }
    }
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start("nice",
                   {"-n", "-15", "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "pulse",
                    "-i", (routed.isEmpty() ? QStringLiteral("bench") : routed) + ".monitor", "-ac",
                    "2", "-ar", QString::number(SoundRate), "-f", "s16le", "-"});
    if (!grabber.waitForStarted() || !recorder.waitForStarted()) {
        std::fprintf(stderr, "cannot start ffmpeg's X11 grabber and Pulse recorder\n");
        return 1;
    }
    // Every picture the player puts on the layer, with its time: the seams as presented,
    // before the window's paint and the grab.
    struct Presented {
        std::optional<PictureNumber> picture;
        qint64 ns;
    };
    std::mutex presentedMutex;
    QList<Presented> presented;
    QElapsedTimer sinceStart;
    sinceStart.start();
    QObject::connect(
        layer->surface(), &VideoSurface::presented, &app,
        [&](const QImage& picture) {
            std::lock_guard lock(presentedMutex);
            presented.append({readPictureNumber(picture), sinceStart.nsecsElapsed()});
        },
        Qt::DirectConnection);
    QList<std::optional<PictureNumber>> grabs;
    int loopFrom = -1; // the first grab after the end status became "LOOP"
    QByteArray pending, sound;
    const int grabBytes = GrabSide * GrabSide * 3;
    QObject::connect(&grabber, &QProcess::readyReadStandardOutput, &app, [&] {
        pending += grabber.readAllStandardOutput();
        for (; pending.size() >= grabBytes; pending.remove(0, grabBytes)) {
            const auto* pixel = reinterpret_cast<const uchar*>(pending.constData()) +
                                grabBytes / 2 + GrabSide * 3 / 2;
            grabs.append(readPictureNumber(qRgb(pixel[0], pixel[1], pixel[2])));
        }
    });
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput, &app,
                     [&] { sound += recorder.readAllStandardOutput(); });
    pause(500); // the recordings run before the first clip starts

    main->database().playlist.moveTo(0);
    benchButton(main, "btnPlayA")->click();
    QElapsedTimer playing;
    playing.start();
    double loopAfter = 0; // seconds of play before the switch to "LOOP"
    QTimer::singleShot(seconds * 1000, &app, [&] {
        benchButton(main, "status")->click(); // "NEXT CLIP" -> "LOOP"
        loopFrom = int(grabs.size());
        loopAfter = playing.elapsed() / 1000.0;
    });
    QTimer::singleShot((seconds + loopSeconds) * 1000, &app, [&] {
        for (QProcess* process : {&grabber, &recorder}) {
            process->terminate();
            process->waitForFinished(3000);
        }
        {
            std::lock_guard lock(presentedMutex);
            QList<double> chainMs;
            for (int i = 1; i < presented.size(); ++i) {
                const auto last = presented.at(i - 1).picture, next = presented.at(i).picture;
                if (!last || !next || next->clip == last->clip)
                    continue;
                const double ms = (presented.at(i).ns - presented.at(i - 1).ns) / 1e6;
                chainMs.append(ms - clips.value(last->clip).stepMs);
                std::printf("presented %d:%02d -> %d:%02d after %.1f ms (its step %.0f)\n",
                            last->clip, last->number, next->clip, next->number, ms,
                            clips.value(last->clip).stepMs);
            }
            std::printf("chain seams as presented: %d, beyond one step median %+.1f ms, "
                        "largest %+.1f ms\n",
                        int(chainMs.size()), percentile(chainMs, 0.5), percentile(chainMs, 1.0));
        }
        int skippedInside = 0;
        const QList<Seam> seams = findSeams(runsOf(grabs), clips, skippedInside);
        QList<Seam> chain, loop;
        for (const Seam& seam : seams) {
            const bool looped = seam.next.clip == seam.last.clip;
            (looped ? loop : chain).append(seam);
            const Clip& out = clips.value(seam.last.clip);
            std::printf("seam %-5s %d:%02d -> %d:%02d  %-10s -> %-10s last picture %4.0f ms (its "
                        "step %2.0f), %d skipped, %d grabs without a numbered picture\n",
                        looped ? "loop" : "chain", seam.last.clip, seam.last.number, seam.next.clip,
                        seam.next.number, qPrintable(out.label),
                        qPrintable(clips.value(seam.next.clip).label), seam.ms, out.stepMs,
                        seam.skipped, seam.unnumbered);
        }
        std::printf("grabs: %d at %d a second (%d after the switch to LOOP); pictures skipped "
                    "inside clips: %d\n",
                    int(grabs.size()), GrabRate, loopFrom < 0 ? 0 : int(grabs.size()) - loopFrom,
                    skippedInside);
        summarisePictures("chain", chain, clips);
        summarisePictures("loop ", loop, clips);
        reportSound(sound, order, clips, loopAfter);
        main->closeWithoutAsking(); // the clip is on air: no question
    });
    return app.exec();
}
