// Two players at once, each into a 960x540 window: plays both files for a given media time
// and prints CPU seconds per media second, dropped pictures, the picture/sound drift at the
// end, the time from Open to the first picture (the first opening in the process, and opening
// the same file again as when the next clip is cued) and from a Seek to the first new picture.
// Dropped pictures are counted by phase (the openings, the seeks and the 2 s after them,
// steady play) with the time of each drop.
#include "media/ff_player.h"
#include "media/memory_reserve.h"
#include "stage/video_surface.h"

#include "cpu_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {
struct Channel {
    QString file;
    VideoSurface surface;
    TFFPlayer player;
    qint64 openToPicture = -1;
    qint64 reopenToPicture = -1;
    qint64 seekToPicture = -1;
    int64_t lastPosition = 0;
    // Presented and never painted before steady play.
    qint64 presentedBefore = 0;
    qint64 neverPaintedBefore = 0;
    // Pictures dropped by phase, and when (ms since the first opening).
    int droppedIn[3] = {};
    QStringList dropTimes;
    int droppedSeen = 0;

    // Milliseconds from now until the surface has been handed a new picture.
    qint64 waitForPicture(qint64 timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        const qint64 before = surface.presentedCount();
        while (surface.presentedCount() == before && clock.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return clock.elapsed();
    }
};
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: %s FILE_A FILE_B SECONDS\n", qPrintable(arguments.first()));
        return 2;
    }
    const int seconds = arguments.at(3).toInt();
    Channel channels[2];
    for (int i = 0; i < 2; ++i) {
        Channel& channel = channels[i];
        channel.file = arguments.at(1 + i);
        channel.surface.setWindowTitle(QStringLiteral("Player %1").arg(QChar('A' + i)));
        channel.surface.setGeometry(i * 960, 0, 960, 540);
        channel.surface.show();
        channel.player.setAudioVolume(0);
        channel.player.OnLog = [i](TFFPlayer*, const QString& line) {
            std::fprintf(stderr, "player %c: %s\n", 'A' + i, qPrintable(line));
        };
        channel.player.OnPosition = [&channel](TFFPlayer*, int64_t pts) {
            channel.lastPosition = pts;
        };
    }
    // As the program does once its console is up, while the operator prepares.
    QElapsedTimer reserving;
    reserving.start();
    MemoryReserve playerMemory(MemoryReserve::ForTwoChannels);
    playerMemory.waitUntilReady();
    std::printf("quillon: the players' memory reserve was touched in %lld ms\n",
                reserving.elapsed());
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents();

    // Drops counted every 20 ms into the phase they happen in.
    enum Phase { Opening, Seeking, Steady };
    Phase phase = Opening;
    QElapsedTimer sinceOpen;
    sinceOpen.start();
    qint64 seeksEnded = -1;
    auto countDrops = [&](Channel& channel) {
        const int dropped = channel.player.FramesDropped();
        if (dropped <= channel.droppedSeen)
            return;
        channel.droppedIn[phase] += dropped - channel.droppedSeen;
        channel.dropTimes.append(QString::number(sinceOpen.elapsed()));
        channel.droppedSeen = dropped;
    };
    QTimer dropWatch;
    QObject::connect(&dropWatch, &QTimer::timeout, [&] {
        if (phase == Seeking && seeksEnded >= 0 && sinceOpen.elapsed() > seeksEnded + 2000)
            phase = Steady;
        for (Channel& channel : channels)
            countDrops(channel);
    });
    dropWatch.start(20);

    // Opening, opening again and seeking, each timed to the first picture handed to the window.
    auto open = [&](Channel& channel) -> qint64 {
        QElapsedTimer clock;
        clock.start();
        if (!channel.player.Open(channel.file, &channel.surface, false)) {
            std::fprintf(stderr, "%s\n", qPrintable(channel.player.LastError()));
            std::exit(1);
        }
        channel.waitForPicture(2000);
        return clock.elapsed();
    };
    for (Channel& channel : channels)
        channel.openToPicture = open(channel);
    // While one channel opens again the other plays on: its pictures are all to be painted.
    qint64 otherPresented = 0;
    qint64 otherNeverPainted = 0;
    for (int i = 0; i < 2; ++i) {
        Channel& channel = channels[i];
        const VideoSurface& other = channels[1 - i].surface;
        // The other plays on at its pace first (an opening's pictures wait for its sound).
        const qint64 playing = other.presentedCount() + 20;
        while (other.presentedCount() < playing && sinceOpen.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const qint64 presented = other.presentedCount();
        const qint64 neverPainted = other.neverPaintedCount();
        countDrops(channel);
        channel.droppedSeen = 0; // the new opening counts from 0
        channel.reopenToPicture = open(channel);
        otherPresented += other.presentedCount() - presented;
        otherNeverPainted += other.neverPaintedCount() - neverPainted;
    }
    phase = Seeking;
    for (Channel& channel : channels) {
        channel.player.Seek(int64_t(seconds / 2) * 1000000, sfBackward);
        channel.seekToPicture = channel.waitForPicture(2000);
        channel.player.Seek(0, sfBackward);
    }
    seeksEnded = sinceOpen.elapsed();

    for (Channel& channel : channels) {
        channel.presentedBefore = channel.surface.presentedCount();
        channel.neverPaintedBefore = channel.surface.neverPaintedCount();
    }
    const double cpuStart = cpuSeconds();
    const QMap<int, ThreadCpu> threadsAtStart = threadCpu();
    double cpu = 0;
    QMap<int, ThreadCpu> threadsAtEnd;
    // At the end both players pause, and the event loop runs on until the windows have painted
    // what was presented (quitting at once would leave the last pictures unpainted).
    QTimer::singleShot(seconds * 1000, &app, [&] {
        cpu = cpuSeconds() - cpuStart;
        threadsAtEnd = threadCpu();
        for (Channel& channel : channels)
            channel.player.Pause();
        QTimer::singleShot(300, &app, &QCoreApplication::quit);
    });
    app.exec();

    std::printf("quillon: media %d s, CPU %.2f s, %.3f CPU s per media s\n", seconds, cpu,
                cpu / seconds);
    // Where the time goes, both channels together: "video decode" decodes and filters the
    // pictures (FFmpeg's decoding threads are named "opening", after the thread that opened
    // the decoder), "playback" scales and presents them, the main thread paints, "sound
    // decode" and SDL's threads make the sound, "read" reads the files.
    const QMap<QString, double> byThread = cpuByThreadName(threadsAtStart, threadsAtEnd);
    QStringList shares;
    for (auto it = byThread.cbegin(); it != byThread.cend(); ++it)
        if (it.value() >= 0.005 * seconds)
            shares.append(
                QStringLiteral("%1 %2").arg(it.key()).arg(it.value() / seconds, 0, 'f', 3));
    std::printf("quillon CPU s per media s by thread: %s\n", qPrintable(shares.join(", ")));
    std::printf("quillon: while the other channel opened again, %lld of %lld pictures never "
                "painted\n",
                otherNeverPainted, otherPresented);
    for (int i = 0; i < 2; ++i) {
        Channel& channel = channels[i];
        countDrops(channel);
        const int dropped =
            channel.droppedIn[Opening] + channel.droppedIn[Seeking] + channel.droppedIn[Steady];
        std::printf("quillon %c: %s: dropped %d, never painted %lld of %lld, drift %.1f ms, "
                    "open to picture %lld ms (again %lld ms), seek to picture %lld ms, "
                    "position %.2f s\n",
                    'A' + i, qPrintable(channel.file), dropped,
                    channel.surface.neverPaintedCount() - channel.neverPaintedBefore,
                    channel.surface.presentedCount() - channel.presentedBefore,
                    channel.player.ClockDrift() * 1000.0, channel.openToPicture,
                    channel.reopenToPicture, channel.seekToPicture, channel.lastPosition / 1e6);
        std::printf("quillon %c: dropped while opening %d, seeking %d, in steady play %d%s%s\n",
                    'A' + i, channel.droppedIn[Opening], channel.droppedIn[Seeking],
                    channel.droppedIn[Steady], channel.dropTimes.isEmpty() ? "" : ", at ms ",
                    qPrintable(channel.dropTimes.join(' ')));
        channel.player.Stop(true);
    }
    return 0;
}
