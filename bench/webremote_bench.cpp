// The web remote while Player A and Player B play 1080p30 H.264 on the full-HD stage, under a
// compositor, with pages in Debian's chromium (bench/webremote_pages.mjs):
//   dom    every 100 ms for SECONDS the console changes Player A's opacity → the page's DOM
//          shows it (median and 99th percentile);
//   tap    every 100 ms for SECONDS a page sends Player A's fader → the layer window's opacity
//          on the X server (median and 99th percentile);
//   pages  20 clients connected for SECONDS (a page and 19 sockets that parse every message,
//          in Node: at a show the tablets are other machines): the pictures dropped
//          meanwhile, the event loop's lag, and the memory each client takes.
#include "core/console_automation.h"
#include "core/main_window.h"
#include "core/web_remote_control.h"
#include "engine/playout_engine.h"
#include "media/ff_player.h"
#include "stage/output_window.h"

#include "bench_measure.h"
#include "bench_show.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {
constexpr int Port = 18088;
const QString Token = "bench0123456789abcdef0123456789ab";
constexpr int Clients = 20;

// The wall clock's lead on the steady one: the browser's time stamps are on the wall clock.
const auto wallLead = std::chrono::duration_cast<Clock::duration>(
    std::chrono::system_clock::now().time_since_epoch() - Clock::now().time_since_epoch());

// Microseconds since 1970.
double epochUs(Clock::time_point at)
{
    return std::chrono::duration<double, std::micro>(at.time_since_epoch() + wallLead).count();
}
Clock::time_point fromEpochMs(double ms)
{
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)) -
        wallLead);
}

// The pages' script for this mode, run until it ends; what it wrote, or an empty array.
QJsonArray runPages(const QString& mode, int pages, int seconds, const std::function<void()>& ready)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("pages.json");
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&node, &QProcess::readyReadStandardOutput, [&] {
        while (node.canReadLine())
            if (node.readLine().trimmed() == "READY")
                ready();
    });
    node.start("node", {BENCH_DIR "/webremote_pages.mjs", mode, QString::number(Port), Token,
                        QString::number(pages), QString::number(seconds), out});
    QEventLoop loop;
    QObject::connect(&node, &QProcess::finished, &loop, &QEventLoop::quit);
    if (node.state() != QProcess::NotRunning)
        loop.exec();
    if (node.exitCode() != 0)
        std::fprintf(stderr, "the pages' script failed\n");
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).array();
}

// The delays from each change to the first of `seen` after it with the same value: to the
// console's sending it (`field` "sent") or to the page's DOM ("at"), in ms.
QList<double> delays(const QList<std::pair<int, double>>& changed, const QJsonArray& seen,
                     const char* field, int& unseen)
{
    QList<double> ms;
    unseen = 0;
    for (const auto& [value, atUs] : changed) {
        bool found = false;
        for (const QJsonValue& s : seen) {
            const QJsonObject o = s.toObject();
            if (o.value("value").toInt() == value && o.value("at").toDouble() * 1000 >= atUs) {
                ms.append(std::max(0.0, o.value(field).toDouble() * 1000 - atUs) / 1000);
                found = true;
                break;
            }
        }
        unseen += found ? 0 : 1;
    }
    return ms;
}

void benchDom(MainWindow* main, int seconds)
{
    QList<std::pair<int, double>> sent;
    QTimer changes;
    int step = 0;
    QObject::connect(&changes, &QTimer::timeout, [&] {
        const int opacity = 100 + step++ % 100; // a value the page shows apart from the last
        sent.append({opacity, epochUs(Clock::now())});
        main->engine().setOpacity(1, opacity);
    });
    const QJsonArray seen = runPages("dom", 1, seconds, [&] {
        changes.start(100);
        // Done a little before the page stops looking, so that it can see the last.
        QTimer::singleShot(seconds * 1000 - 500, &changes, &QTimer::stop);
    });
    changes.stop();
    int unseen = 0;
    report("change in the console → its message sent", delays(sent, seen, "sent", unseen));
    report("change in the console → the page's DOM", delays(sent, seen, "at", unseen));
    std::printf("changes the page never showed: %d\n", unseen);
}

void benchTap(Console& console, int seconds)
{
    OpacityWatch watch(console.window("playout")->winId());
    const QJsonArray taps = runPages("tap", 1, seconds, [] {});
    QList<Clock::time_point> tapped;
    for (const QJsonValue& tap : taps)
        tapped.append(fromEpochMs(tap.toObject().value("at").toDouble()));
    const int unseen = reportOpacityChanges("tap on the page → the layer's opacity on the X server",
                                            watch, tapped);
    std::printf("taps without a change seen: %d\n", unseen);
}

// Counts the pictures the players drop while it lives (a looping clip's counter starts again
// at each pass).
class DropCount {
public:
    explicit DropCount(MainWindow* main)
    {
        m_sample.start(50);
        QObject::connect(&m_sample, &QTimer::timeout, [this, main] {
            for (const int channel : {1, 2}) {
                const int now = main->channels().ThePlayer(channel)->FramesDropped();
                int& last = m_last[channel - 1];
                total += now >= last ? now - last : now;
                last = now;
            }
        });
    }
    int total = 0;

private:
    QTimer m_sample;
    int m_last[2] = {};
};

void benchPages(MainWindow* main, int seconds)
{
    {
        const EventLoopLag lag;
        const DropCount dropped(main);
        pause(seconds * 1000);
        report("event loop lag without clients", lag.ms);
        std::printf("pictures dropped without clients: %d\n", dropped.total);
    }
    const long before = residentKiB();
    long with = 0;
    std::optional<EventLoopLag> lag;
    std::optional<DropCount> dropped;
    runPages("pages", Clients, seconds, [&] {
        with = residentKiB();
        lag.emplace();
        dropped.emplace(main);
    });
    if (!lag) {
        std::printf("the clients never connected\n");
        return;
    }
    report("event loop lag with 20 clients connected", lag->ms);
    std::printf("pictures dropped with 20 clients connected: %d\n", dropped->total);
    std::printf("memory: %ld KiB before, %ld KiB with 20 clients: %.0f KiB per client\n", before,
                with, double(with - before) / Clients);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const auto run = benchArguments(app.arguments(), "dom|tap|pages");
    if (!run)
        return 2;
    QTemporaryDir dir;
    WebRemoteSettings settings;
    settings.active = true; // on at start-up
    settings.address = "127.0.0.1";
    settings.port = Port;
    settings.token = Token;
    settings.save(dir.filePath(WebRemoteSettings::FileName));
    const std::unique_ptr<Console> console = startLoopingBenchConsole(dir, *run);
    if (!console)
        return 1;
    MainWindow* main = console->main();
    if (!main->automation().webRemote().server().isRunning()) {
        std::fprintf(stderr, "the web remote did not start\n");
        return 1;
    }
    pause(1000);
    if (run->mode == "dom")
        benchDom(main, run->seconds);
    else if (run->mode == "tap")
        benchTap(*console, run->seconds);
    else
        benchPages(main, run->seconds);
    for (const int channel : {1, 2})
        std::printf("Player %c: %d pictures dropped in all\n", channel == 1 ? 'A' : 'B',
                    main->channels().ThePlayer(channel)->FramesDropped());
    main->closeWithoutAsking();
    return 0;
}
