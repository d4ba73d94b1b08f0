// The channel picture's filters on the real console while both channels play 1080p H.264:
//   live   a saturation bar move (grey, then colour again) → the changed picture painted on
//          the layer's surface, no re-opening (median and 95th percentile over 100 moves);
//          then the same for the rotation speed (turning, then upright again, 60 moves);
//   apply  a filter script "APPLY" on the playing clip → the first picture of the new filters
//          painted, and how far the clip then stands from where it would had it played on;
//   mask   perspective on with corners pulled in: SECONDS without the picture hook's masks,
//          then SECONDS with them: pictures dropped and CPU of each half.
#include "channels/channel_panel.h"
#include "core/main_window.h"
#include "media/ff_player.h"
#include "stage/output_window.h"
#include "stage/video_surface.h"

#include "bench_measure.h"
#include "bench_show.h"
#include "cpu_time.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QSlider>
#include <QSpinBox>

namespace {
// Sixteen points spread over the picture, each checked by `matches`.
bool everywhere(const QImage& picture, const std::function<bool(QColor)>& matches)
{
    if (picture.isNull())
        return false;
    for (int y = 1; y <= 4; ++y)
        for (int x = 1; x <= 4; ++x)
            if (!matches(picture.pixelColor(picture.width() * x / 5, picture.height() * y / 5)))
                return false;
    return true;
}

bool grey(QColor c)
{
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 12;
}

// Waits (at most 3 s) until the picture painted on the surface satisfies `shows`; the
// milliseconds since `from`, or -1.
double untilPainted(VideoSurface* surface, const std::function<bool(const QImage&)>& shows,
                    Clock::time_point from)
{
    while (msBetween(from, Clock::now()) < 3000) {
        if (shows(surface->paintedPicture()))
            return msBetween(from, Clock::now());
        pause(1);
    }
    return -1;
}

void benchLive(MainWindow* main, VideoSurface* surface)
{
    QSlider* saturation = main->panel(1)->saturationBar();
    TFFPlayer* player = main->channels().ThePlayer(1);
    const QString graph = player->VideoFilters();
    QList<double> ms;
    int missed = 0;
    for (int move = 0; move < 100; ++move) {
        const bool toGrey = move % 2 == 0;
        const Clock::time_point start = Clock::now();
        saturation->setValue(toGrey ? 100 : 90);
        const double took = untilPainted(
            surface,
            [toGrey](const QImage& p) {
                return toGrey ? everywhere(p, grey) : !everywhere(p, grey);
            },
            start);
        took < 0 ? void(++missed) : ms.append(took);
        pause(150);
    }
    report("saturation bar → changed picture painted", ms);
    std::printf("moves whose picture never came: %d; re-opened: %s\n", missed,
                player->VideoFilters() == graph ? "no" : "yes");
}

// The corners of a 16:9 picture (but the top left, where the test picture has its dark
// clock): black when it is turned (the rotation fills with black), coloured when upright.
bool corners(const QImage& picture, bool black)
{
    if (picture.isNull())
        return false;
    const int w = picture.width(), h = picture.height();
    for (const QPoint at : {QPoint(w / 100, h * 99 / 100), QPoint(w * 99 / 100, h / 100),
                            QPoint(w * 99 / 100, h * 99 / 100)}) {
        const QColor c = picture.pixelColor(at);
        const int brightest = std::max({c.red(), c.green(), c.blue()});
        if (black ? brightest > 24 : brightest < 100)
            return false;
    }
    return true;
}

void benchRotation(MainWindow* main, VideoSurface* surface)
{
    TFFPlayer* player = main->channels().ThePlayer(1);
    auto* speed = main->findChild<QSpinBox*>("rotateValue");
    main->findChild<QPushButton*>("btnRotation")->click();
    pause(1000);
    const QString graph = player->VideoFilters();
    QList<double> ms;
    int missed = 0;
    for (int move = 0; move < 60; ++move) {
        const bool turn = move % 2 == 0;
        // The angle is speed × π × the picture's time: a speed that turns the picture well
        // away from where a corner meets a corner (0, 58.7, 90, 121.3, 180 ° …) for a while.
        int degrees = 0;
        if (turn) {
            const double t = player->CurrentPTS() / 1e6 + 0.08;
            double best = 1;
            for (int d = 1; d <= 18; ++d) {
                const double quarter = std::fmod(d * M_PI * M_PI / 180 * t, M_PI / 2);
                if (std::abs(quarter - M_PI / 4) < best) {
                    best = std::abs(quarter - M_PI / 4);
                    degrees = d;
                }
            }
        }
        const Clock::time_point start = Clock::now();
        speed->setValue(degrees);
        const double took = untilPainted(
            surface, [turn](const QImage& p) { return corners(p, turn); }, start);
        took < 0 ? void(++missed) : ms.append(took);
        pause(150);
    }
    report("rotation speed → turned or upright picture painted", ms);
    std::printf("moves whose picture never came: %d; re-opened: %s\n", missed,
                player->VideoFilters() == graph ? "no" : "yes");
}

void benchApply(MainWindow* main, VideoSurface* surface)
{
    auto* script = main->findChild<QPlainTextEdit*>("mFiltro");
    auto* apply = main->findChild<QPushButton*>("btnScriptApply");
    TFFPlayer* player = main->channels().ThePlayer(1);
    const auto red = [](QColor c) { return c.red() >= 240; };
    QList<double> ms, offsets;
    int missed = 0;
    for (int press = 0; press < 30; ++press) {
        const bool full = press % 2 == 0; // the red channel full, or the picture as it is
        script->setPlainText(full ? "lutrgb=r=255" : "");
        const int64_t before = player->CurrentPTS();
        const Clock::time_point start = Clock::now();
        apply->click();
        const double took = untilPainted(
            surface,
            [&](const QImage& p) { return full ? everywhere(p, red) : !everywhere(p, red); },
            start);
        if (took < 0) {
            ++missed;
        } else {
            ms.append(took);
            // Where the clip stands against where it would stand had it played on untouched:
            // a re-opening that froze it shows as time lost.
            offsets.append(std::abs(player->CurrentPTS() - before - took * 1000) / 1000.0);
        }
        pause(700);
    }
    report("APPLY → first picture of the new filters painted", ms);
    report("first new picture's position against the clip played on untouched (ms)", offsets);
    std::printf("presses whose picture never came: %d\n", missed);
}

void benchMask(MainWindow* main, int seconds)
{
    TFFPlayer* player = main->channels().ThePlayer(1);
    main->findChild<QPushButton*>("btnPerspective")->click();
    const char* numbers[8] = {"tx0", "ty0", "tx1", "ty1", "tx2", "ty2", "tx3", "ty3"};
    const int corners[8] = {192, 108, 1728, 108, 192, 972, 1728, 972};
    for (int i = 0; i < 8; ++i)
        main->findChild<QSpinBox*>(numbers[i])->setValue(corners[i]);
    main->findChild<QPushButton*>("btnPerspectiveApply")->click();
    pause(1000);
    for (const bool masks : {false, true}) {
        player->setVideoHook(masks);
        const int dropped = player->FramesDropped();
        const int droppedB = main->channels().ThePlayer(2)->FramesDropped();
        const double cpu = cpuSeconds();
        pause(seconds * 1000);
        std::printf("%s: CPU %.1f %% of one core, pictures dropped A %d, B %d\n",
                    masks ? "with the masks   " : "without the masks",
                    (cpuSeconds() - cpu) * 100 / seconds, player->FramesDropped() - dropped,
                    main->channels().ThePlayer(2)->FramesDropped() - droppedB);
    }
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::optional<BenchArguments> run = benchArguments(app.arguments(), "live|apply|mask");
    if (!run)
        return 2;
    QTemporaryDir dir;
    const std::unique_ptr<Console> console = startLoopingBenchConsole(dir, *run);
    if (!console)
        return 1;
    MainWindow* main = console->main();
    benchButton(main, "btnLayerA")->click(); // the filter panel shows Player A
    pause(1500);
    auto* surface = static_cast<OutputWindow*>(console->window("playout"))->surface();
    if (run->mode == "live") {
        benchLive(main, surface);
        benchRotation(main, surface);
    } else if (run->mode == "apply")
        benchApply(main, surface);
    else
        benchMask(main, run->seconds);
    for (const int channel : {1, 2})
        std::printf("Player %c: %d pictures dropped in all\n", channel == 1 ? 'A' : 'B',
                    main->channels().ThePlayer(channel)->FramesDropped());
    main->closeWithoutAsking();
    return 0;
}
