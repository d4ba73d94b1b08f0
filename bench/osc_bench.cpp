// OSC on the real console while both channels play 1080p H.264, from liblo's client on
// 127.0.0.1 to the console's reception on 127.0.0.1:
//   latency  1,000 messages /quillon/A/opacity, 30 ms apart → the layer window's opacity on
//            the X server (median and 99th percentile);
//   flood    20,000 messages a second for SECONDS (10) to /quillon/A/brightness, beside a valid
//            stream of /quillon/A/opacity at 44 a second: the last valid value wins, the event
//            loop's lag throughout, memory, the counters;
//   tools    liblo's own programs against the console: oscsend sets Player A's opacity,
//            oscdump receives the feedback (the other modes send it to nobody);
//   burst    200 /quillon/script texts of 60,000 bytes, 2 ms apart, while FFmpeg's X11
//            grabber records a moving part of layer A 50 times a second: how long the picture
//            stood still at the longest and the grabs beyond a picture's own time, before and
//            from the burst on; the event loop's lag, the refusals counted;
//   feedback 400 CUTs of Player A, 50 ms apart → its /quillon/A/onair datagram received on
//            127.0.0.1 by a thread of its own (median and 99th percentile).
#include "control/osc_packet.h"
#include "control/osc_receiver.h"
#include "core/main_menu.h"
#include "core/main_window.h"
#include "core/osc_control.h"
#include "media/ff_player.h"
#include "stage/output_window.h"

#include "bench_measure.h"
#include "bench_show.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMap>
#include <QProcess>
#include <QSlider>
#include <arpa/inet.h>
#include <cstring>
#include <lo/lo.h>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int Port = 18000;
constexpr int FeedbackPort = 18001;

void benchLatency(Console& console, lo_address to)
{
    OpacityWatch watch(console.window("playout")->winId());
    pause(300);
    QList<Clock::time_point> sent;
    whileRunning([&] {
        for (int i = 0; i < 1000; ++i) {
            sent.append(Clock::now());
            lo_send(to, "/quillon/A/opacity", "i", i % 2 ? 100 : 200);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    });
    pause(300);
    const int unseen = reportOpacityChanges("OSC message → opacity on the X server", watch, sent);
    std::printf("without a change seen: %d\n", unseen);
}

void benchFlood(MainWindow* main, const OscReceiver& receiver, lo_address to, int seconds)
{
    auto* opacity = main->findChild<QSlider*>("AlphaTrack1");
    const long before = residentKiB();
    EventLoopLag lag;
    std::atomic<bool> stop = false;
    std::atomic<long> flood = 0;
    std::thread flooder([&] {
        lo_address floodTo = lo_address_new("127.0.0.1", QByteArray::number(Port).constData());
        auto next = Clock::now();
        for (int i = 0; !stop; ++i) {
            for (int k = 0; k < 200; ++k) { // 200 every 10 ms
                lo_send(floodTo, "/quillon/A/brightness", "i", (i + k) % 200 - 100);
                ++flood;
            }
            next += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(next);
        }
        lo_address_free(floodTo);
    });
    int valid = 0;
    int lastValue = 0;
    whileRunning([&] {
        const auto start = Clock::now();
        auto next = start;
        for (; Clock::now() - start < std::chrono::seconds(seconds); ++valid) {
            lastValue = 10 + valid % 200;
            lo_send(to, "/quillon/A/opacity", "i", lastValue);
            next += std::chrono::microseconds(1000000 / 44);
            std::this_thread::sleep_until(next);
        }
    });
    stop = true;
    flooder.join();
    pause(500);
    report("event-loop lag during the flood", lag.ms);
    const OscCounters c = receiver.counters();
    std::printf("flood sent %ld (%.0f a second), valid %d; accepted %llu, queue full %llu\n",
                long(flood), double(flood) / seconds, valid, (unsigned long long)c.accepted,
                (unsigned long long)c.overflows);
    std::printf("last valid opacity %d, the layer's %d: %s\n", lastValue, 255 - opacity->value(),
                lastValue == 255 - opacity->value() ? "the valid value won" : "LOST");
    std::printf("memory: %ld KiB before, %ld KiB after (+%ld KiB)\n", before, residentKiB(),
                residentKiB() - before);
}
// The stills of a grab of 50 pictures a second (gray, `size` bytes each), of a 30 pictures a
// second clip: the longest run of equal grabs in ms, and the grabs beyond two in each run (a
// picture of the clip lasts one or two grabs).
std::pair<double, int> stills(const QByteArray& grabs, int size, int from, int to)
{
    int longest = 1, beyond = 0, run = 1;
    for (int i = from + 1; i < to; ++i) {
        const bool same =
            std::memcmp(grabs.constData() + qsizetype(i) * size,
                        grabs.constData() + qsizetype(i - 1) * size, size_t(size)) == 0;
        run = same ? run + 1 : 1;
        longest = std::max(longest, run);
        if (same && run > 2)
            ++beyond;
    }
    return {longest * 20.0, beyond};
}

void benchBurst(Console& console, const OscReceiver& receiver, lo_address to)
{
    // Layer B (static bars) off the stage: layer A shows.
    benchButton(console.main(), "btnCutB")->click();
    pause(1000);
    const QRect layer = console.window("playout")->geometry();
    // Where the test picture (testsrc2) moves from one picture to the next.
    const QSize size(160, 90);
    const QPoint at = layer.topLeft() + QPoint(layer.width() * 62 / 100, layer.height() * 68 / 100);
    QProcess grabber;
    grabber.start(
        "ffmpeg",
        {"-hide_banner", "-loglevel", "error", "-f", "x11grab", "-framerate", "50", "-video_size",
         QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "-i",
         QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(at.x()).arg(at.y()),
         "-t", "8", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    if (!grabber.waitForStarted()) {
        std::printf("ffmpeg did not start\n");
        return;
    }
    QByteArray grabs;
    QObject::connect(&grabber, &QProcess::readyReadStandardOutput, &grabber,
                     [&] { grabs += grabber.readAllStandardOutput(); });
    pause(3000);
    EventLoopLag lag;
    const QByteArray text = QByteArray("SETVOLUME,B,50|").repeated(4000).left(60000);
    whileRunning([&] {
        auto next = Clock::now();
        for (int i = 0; i < 200; ++i) {
            lo_send(to, "/quillon/script", "s", text.constData());
            next += std::chrono::milliseconds(2);
            std::this_thread::sleep_until(next);
        }
    });
    while (grabber.state() != QProcess::NotRunning)
        pause(100);
    grabs += grabber.readAllStandardOutput();
    const int frameBytes = size.width() * size.height();
    const int count = int(grabs.size() / frameBytes);
    const int burstAt = std::min(count, 150); // 3 s of grabs
    const auto [before, beyondBefore] = stills(grabs, frameBytes, 0, burstAt);
    const auto [during, beyondDuring] = stills(grabs, frameBytes, burstAt, count);
    std::printf("grabs: %d; before the burst: longest still %.0f ms, %d grabs beyond a picture; "
                "from the burst on: longest still %.0f ms, %d grabs beyond a picture\n",
                count, before, beyondBefore, during, beyondDuring);
    report("event-loop lag from the burst on", lag.ms);
    const OscCounters c = receiver.counters();
    std::printf("script texts refused as too long: %llu\n", (unsigned long long)c.tooLong);
}

void benchFeedback(MainWindow* main)
{
    const int listener = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(FeedbackPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval wait{0, 200000};
    setsockopt(listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::printf("the feedback port %d is taken\n", FeedbackPort);
        return;
    }
    std::mutex lock;
    QList<Clock::time_point> heard; // each change of /quillon/A/onair
    std::atomic<int> onAir = -1;
    std::atomic<bool> stop = false;
    std::thread receiver([&] {
        char datagram[2048];
        while (!stop) {
            const ssize_t size = recv(listener, datagram, sizeof datagram, 0);
            if (size <= 0)
                continue;
            const auto messages = readOscDatagram(QByteArray(datagram, int(size)));
            if (!messages || messages->isEmpty() || messages->first().address != "/quillon/A/onair")
                continue;
            const int value = messages->first().arguments.value(0).toInt();
            if (onAir.exchange(value) == value)
                continue; // the whole state sent again, not a change
            const std::lock_guard guard(lock);
            heard.append(Clock::now());
        }
    });
    pause(1000);
    {
        const std::lock_guard guard(lock);
        heard.clear(); // what start-up sent
        std::printf("Player A on air before the CUTs: %d\n", onAir.load());
    }
    auto* cut = main->findChild<QAbstractButton*>("btnCutA");
    QList<Clock::time_point> changed;
    for (int i = 0; i < 400; ++i) {
        changed.append(Clock::now());
        cut->click();
        pause(50);
    }
    pause(500);
    stop = true;
    receiver.join();
    close(listener);
    QList<double> ms;
    for (int i = 0; i < std::min(changed.size(), heard.size()); ++i)
        ms.append(std::chrono::duration<double, std::milli>(heard.at(i) - changed.at(i)).count());
    report("a CUT → its /quillon/A/onair datagram received", ms);
    std::printf("changes %d, datagrams %d\n", int(changed.size()), int(heard.size()));
}

void benchTools(MainWindow* main)
{
    QProcess dump;
    dump.start("oscdump", {"-L", QString::number(FeedbackPort)}); // line by line: it is stopped
    if (!dump.waitForStarted()) {
        std::printf("oscdump did not start (liblo-tools)\n");
        return;
    }
    pause(500);
    const auto run = [](const QStringList& arguments) {
        QProcess send;
        send.start("oscsend", arguments);
        send.waitForFinished();
    };
    run({"127.0.0.1", QString::number(Port), "/quillon/A/opacity", "f", "0.25"});
    run({"127.0.0.1", QString::number(Port), "/quillon/B/pause"});
    pause(1500);
    auto* opacity = main->findChild<QSlider*>("AlphaTrack1");
    std::printf("oscsend /quillon/A/opacity f 0.25: the layer's opacity %d (64 expected)\n",
                255 - opacity->value());
    dump.terminate();
    dump.waitForFinished();
    const QStringList lines = QString::fromUtf8(dump.readAllStandardOutput()).split('\n');
    QMap<QString, int> byAddress;
    for (const QString& line : lines)
        if (!line.trimmed().isEmpty())
            ++byAddress[line.trimmed().section(' ', 1, 1)]; // after its time tag
    std::printf("oscdump received %d messages in 2 s:\n", int(lines.size()) - 1);
    for (auto it = byAddress.cbegin(); it != byAddress.cend(); ++it)
        std::printf("  %s: %d\n", qPrintable(it.key()), it.value());
    for (const QString& line : lines)
        if (line.contains("/quillon/B/state") || line.contains("/quillon/A/opacity"))
            std::printf("  e.g. %s\n", qPrintable(line.trimmed()));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::optional<BenchArguments> run =
        benchArguments(app.arguments(), "latency|flood|tools|burst|feedback");
    if (!run)
        return 2;
    QTemporaryDir dir;
    OscSettings settings;
    settings.address = QHostAddress::LocalHost;
    settings.port = Port;
    settings.active = true; // on at start-up
    settings.destinations = {QStringLiteral("127.0.0.1:%1").arg(FeedbackPort)};
    settings.save(dir.filePath(OscSettings::FileName));
    const std::unique_ptr<Console> console = startLoopingBenchConsole(dir, *run);
    if (!console)
        return 1;
    MainWindow* main = console->main();
    if (!main->mainMenu()->oscActive()->isChecked()) {
        std::fprintf(stderr, "OSC reception did not start\n");
        return 1;
    }
    const auto* osc = main->findChild<OscControl*>();
    lo_address to = lo_address_new("127.0.0.1", QByteArray::number(Port).constData());
    pause(1000);
    if (run->mode == "latency")
        benchLatency(*console, to);
    else if (run->mode == "flood")
        benchFlood(main, osc->receiver(), to, run->seconds);
    else if (run->mode == "burst")
        benchBurst(*console, osc->receiver(), to);
    else if (run->mode == "feedback")
        benchFeedback(main);
    else
        benchTools(main);
    lo_address_free(to);
    for (const int channel : {1, 2})
        std::printf("Player %c: %d pictures dropped\n", channel == 1 ? 'A' : 'B',
                    main->channels().ThePlayer(channel)->FramesDropped());
    main->closeWithoutAsking();
    return 0;
}
