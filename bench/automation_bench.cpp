// The automation path on the real console while both channels play 1080p H.264:
//   pad      a pad tile pressed → the layer window's opacity changed on the X server, read by
//            a second X connection (median and 99th percentile over 500 presses);
//   spacing  the real spacing of the lines of a 10-line action (target 10 ms ± 2 ms);
//   connsend 1,000 CONNSEND to a host that never answers, from an action and as one flood:
//            the event loop's lag (99th percentile, target under 20 ms) and the memory; then,
//            while that host's queue is full, 300 CONNSEND to a working UDP receiver: the
//            delay from the command to the datagram (99th percentile, target 10 ms), none
//            dropped.
#include "automation/action_runner.h"
#include "automation/connection_senders.h"
#include "channels/channel_panel.h"
#include "core/main_window.h"
#include "media/ff_player.h"
#include "ui/action_pad.h"

#include "bench_measure.h"
#include "bench_show.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHash>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <numeric>
#include <sys/socket.h>
#include <unistd.h>

namespace {

void benchPad(Console& console)
{
    // The actions inserted in main make tile 1's script "SETOPACITY,A,100" and tile 2's
    // "SETOPACITY,A,200", if tiles follow the action ids; alternating them asks for a different
    // value on every press.
    auto* pad = static_cast<ActionPad*>(console.window("f_azioni"));
    OpacityWatch watch(console.window("playout")->winId());
    // The watch records a change only once it has read a first value, so half a second lets it
    // take the starting opacity before the first press.
    pause(500);
    QList<Clock::time_point> presses;
    for (int press = 0; press < 500; ++press) {
        presses.append(Clock::now());
        // Tiles alternate: press 0 clicks tile 1, press 1 clicks tile 2, and so on; the 30 ms
        // pause runs the event loop so the change can reach the server before the next press.
        static_cast<QAbstractButton*>(pad->tile(1 + press % 2))->click();
        pause(30);
    }
    // Each press is paired with the first change at or after its time, so a press whose own change
    // never showed is matched to a later press's change rather than counted unseen.
    const int unseen = reportOpacityChanges("pad tile → opacity on the X server", watch, presses);
    std::printf("presses without a change seen: %d\n", unseen);
}

// Action 3 is ten SETVOLUME lines with the values 5 to 50 in steps of 5, so every line moves the
// slider and emits valueChanged; the gaps between those signals are the spacing, at most 9 per
// run.
void benchSpacing(MainWindow* main)
{
    QList<Clock::time_point> lines;
    QObject::connect(main->channels().TheVolume(1), &QSlider::valueChanged, main,
                     [&lines] { lines.append(Clock::now()); });
    QList<double> spacing;
    for (int run = 0; run < 100; ++run) {
        // Cleared per run so a run's first line is not measured against the previous run's last.
        lines.clear();
        main->runner().runAction(3, ActionRunner::Source::Pad);
        while (!main->runner().idle())
            pause(5);
        for (qsizetype i = 1; i < lines.size(); ++i)
            spacing.append(msBetween(lines.at(i - 1), lines.at(i)));
        pause(20);
    }
    report("spacing of the lines of a 10-line action", spacing);
    // Counts gaps from 8 ms to 12 ms inclusive.
    const auto within = std::count_if(spacing.begin(), spacing.end(),
                                      [](double ms) { return std::abs(ms - 10) <= 2; });
    std::printf("within 10 ms ± 2 ms: %lld of %lld\n", (long long)within,
                (long long)spacing.size());
}

// A UDP receiver on its own thread that notes when each numbered datagram arrived.
struct UdpArrivals {
    // Bound to port 0 on loopback in the constructor; getsockname then reads the port the kernel
    // chose, which goes into connection 2's row.
    int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    quint16 port = 0;
    std::mutex mutex;
    QHash<int, Clock::time_point> at;
    std::atomic<bool> stop = false;
    std::thread reader;

    UdpArrivals()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // A 100 ms receive time-out makes recv return now and then, so the reader checks stop and
        // the destructor's join can finish.
        timeval wait{0, 100000};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::perror("UDP receiver");
        port = ntohs(address.sin_port);
        reader = std::thread([this] {
            char text[32];
            while (!stop) {
                // Reads at most 31 bytes, leaving room for the terminator written below; atoi
                // takes the leading number as the datagram's key, and a repeated number replaces
                // the earlier arrival.
                const ssize_t size = recv(socket, text, sizeof text - 1, 0);
                if (size <= 0)
                    continue;
                text[size] = 0;
                // The mutex is needed because benchConnSend reads the map from the main thread.
                std::lock_guard lock(mutex);
                at.insert(std::atoi(text), Clock::now());
            }
        });
    }
    ~UdpArrivals()
    {
        // Stop and join before closing, so the reader never calls recv on a closed descriptor.
        stop = true;
        reader.join();
        close(socket);
    }
};

// Three phases share the finished and dropped counters: action 4's 1,000 sends to the silent host,
// a flood of 1,000 direct commands, then numbered sends to the working UDP receiver.
void benchConnSend(MainWindow* main, UdpArrivals& healthy)
{
    int finished = 0;
    QHash<QString, int> dropped;
    QObject::connect(&main->senders(), &ConnectionSenders::finished, main,
                     [&finished] { ++finished; });
    QObject::connect(&main->senders(), &ConnectionSenders::dropped, main,
                     [&dropped](const QString& where) { ++dropped[where]; });
    // Resident memory is taken before, after the action and ten times a second during the flood;
    // the largest reading is reported.
    const long before = residentKiB();
    EventLoopLag lag;
    main->runner().runAction(4, ActionRunner::Source::Pad);
    while (!main->runner().idle())
        pause(50);
    long largest = residentKiB();
    report("event-loop lag while an action sends 1,000 CONNSEND", lag.ms);
    std::printf("sends waiting at its end: %d, finished: %d\n", main->senders().pending(),
                finished);

    lag.clear();
    // Baselines so the flood's lines print only what happened since.
    const int finishedBefore = finished;
    const int droppedBefore = std::accumulate(dropped.cbegin(), dropped.cend(), 0);
    for (int i = 0; i < 1000; ++i)
        main->eseguiScript("CONNSEND,1,flood");
    // 40 pauses of 100 ms make the 4 s named in the report.
    for (int i = 0; i < 40; ++i) {
        pause(100);
        largest = std::max(largest, residentKiB());
    }
    report("event-loop lag in the 4 s after a flood of 1,000 CONNSEND", lag.ms);
    std::printf("flood: dropped %d (its queue was full), finished since %d\n",
                std::accumulate(dropped.cbegin(), dropped.cend(), 0) - droppedBefore,
                finished - finishedBefore);
    std::printf("memory: %ld KiB before, %ld KiB at most (+%ld KiB)\n", before, largest,
                largest - before);

    // While the host that never answers has its queue full, a working UDP receiver.
    const int waitingOnTheDeadHost = main->senders().pending();
    const QString working = QStringLiteral("127.0.0.1:%1").arg(healthy.port);
    QHash<int, Clock::time_point> sent;
    for (int i = 0; i < 300; ++i) {
        sent.insert(i, Clock::now());
        // The payload is the number i, which the receiver parses as the key matching sent.
        main->eseguiScript(QStringLiteral("CONNSEND,2,%1").arg(i));
        pause(10);
    }
    // Half a second more for late datagrams before the arrivals are read.
    pause(500);
    QList<double> delays;
    {
        std::lock_guard lock(healthy.mutex);
        for (auto arrival = healthy.at.cbegin(); arrival != healthy.at.cend(); ++arrival)
            delays.append(msBetween(sent.value(arrival.key()), arrival.value()));
    }
    std::printf("sends waiting on the host that never answers: %d\n", waitingOnTheDeadHost);
    report("CONNSEND → a working UDP receiver meanwhile", delays);
    std::printf("to the working receiver: %lld of 300 arrived, %d dropped\n",
                (long long)delays.size(), dropped.value(working));
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // A mode and two clip files are needed; any mode other than pad or spacing runs the connsend
    // bench.
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: %s pad|spacing|connsend FILE_A FILE_B\n",
                     qPrintable(arguments.first()));
        return 2;
    }

    // A host that never answers: a socket listening with no room and never accepting, so
    // that connections wait for their time-out.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Port 0 lets the kernel pick; getsockname reads it back for connection 1's row.
    if (bind(silent, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(silent, 0) != 0 ||
        getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("silent host");
        return 1;
    }
    // Built before the console so its port can be written into connection 2.
    UdpArrivals healthy;
    QStringList volumes, sends;
    // Values 5, 10, … 50: ten distinct volumes.
    for (int i = 1; i <= 10; ++i)
        volumes.append(QStringLiteral("SETVOLUME,A,%1").arg(i * 5));
    for (int i = 0; i < 1000; ++i)
        sends.append(QStringLiteral("CONNSEND,1,x")); // one SQL text holds at most 16,383
    const QString insertAction =
        QStringLiteral(R"(insert into "azioni" ("id", "nome", "script") values (%1, '%2', '%3'))");
    QTemporaryDir dir;
    // Rows: actions 1 to 4 (their scripts joined with CRLF), connection 1 as TCP to the silent
    // socket and connection 2 as UDP to the receiver.
    const std::unique_ptr<Console> console = startBenchConsole(
        dir, {insertAction.arg(1).arg("Half").arg("SETOPACITY,A,100"),
              insertAction.arg(2).arg("Most").arg("SETOPACITY,A,200"),
              insertAction.arg(3).arg("Ten").arg(volumes.join("\r\n")),
              insertAction.arg(4).arg("Thousand").arg(sends.join("\r\n")),
              QStringLiteral(R"(insert into "connessioni" ("id", "nome", "tipo", "tiponome",
                 "host", "port") values (1, 'Silent', 0, 'TCP', '127.0.0.1', %1))")
                  .arg(ntohs(address.sin_port)),
              QStringLiteral(R"(insert into "connessioni" ("id", "nome", "tipo", "tiponome",
                 "host", "port") values (2, 'Working', 1, 'UDP', '127.0.0.1', %1))")
                  .arg(healthy.port)});
    if (!console)
        return 1;
    MainWindow* main = console->main();
    // Both players loop their clip, and a second passes before measuring starts.
    playLoopingClips(main, arguments.at(2), arguments.at(3));
    pause(1000);

    const QString mode = arguments.at(1);
    if (mode == "pad")
        benchPad(*console);
    else if (mode == "spacing")
        benchSpacing(main);
    else
        benchConnSend(main, healthy);
    // Pictures each player dropped over the whole run.
    for (const int channel : {1, 2})
        std::printf("Player %c: %d pictures dropped\n", channel == 1 ? 'A' : 'B',
                    main->channels().ThePlayer(channel)->FramesDropped());
    main->closeWithoutAsking();
    // The silent socket is closed only after the console has closed.
    close(silent);
    return 0;
}
