// A click on Player A's position bar, as the operator makes it, while both channels play
// 1080p30 H.264 with key pictures 8.33 s apart (x264's default): the time from the click to
// the picture at the point asked reported by the player (on the layer) and then painted, and
// how far from the point asked it landed. Clicks at 20 places, playing and then paused.
#include "channels/channel_panel.h"
#include "channels/position_bar.h"
#include "core/main_window.h"
#include "media/ff_player.h"
#include "stage/output_window.h"
#include "stage/video_surface.h"

#include "bench_measure.h"
#include "bench_show.h"

#include <QApplication>
#include <QTest>

namespace {
void clickAlong(MainWindow* main, VideoSurface* surface, bool paused)
{
    TFFPlayer* player = main->channels().ThePlayer(1);
    PositionBar* bar = main->panel(1)->positionBar();
    const int64_t duration = main->state().clipSettings[1].FDuration;
    const double frame = 1e6 / 30;
    // Where the picture asked for was presented, as the player reports it.
    int64_t asked = -1;
    std::optional<Clock::time_point> presentedAt;
    auto forward = player->OnPosition;
    player->OnPosition = [&](TFFPlayer* sender, int64_t pts) {
        if (asked >= 0 && !presentedAt && std::llabs(pts - asked) <= frame)
            presentedAt = Clock::now();
        forward(sender, pts);
    };
    QList<double> toPresented, toPainted, landedMs;
    int missed = 0;
    for (int i = 0; i < 20; ++i) {
        // Spread over the clip, away from its ends, never on a key picture's time.
        const int x = bar->width() * (5 + (i * 37) % 90) / 100;
        presentedAt.reset();
        asked = -1;
        const qint64 painted = surface->paintedCount();
        const Clock::time_point click = Clock::now();
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(x, bar->height() / 2));
        asked = duration * bar->value() / bar->maximum();
        // Playing, the picture goes on from there: what counts is the first one there.
        while (!presentedAt && msBetween(click, Clock::now()) < 3000)
            pause(1);
        if (!presentedAt) {
            ++missed;
            continue;
        }
        toPresented.append(msBetween(click, *presentedAt));
        while (surface->paintedCount() == painted && msBetween(click, Clock::now()) < 3000)
            pause(1);
        toPainted.append(msBetween(click, Clock::now()));
        if (paused)
            landedMs.append(std::llabs(player->CurrentPTS() - asked) / 1000.0);
        pause(paused ? 300 : 1500);
    }
    player->OnPosition = forward;
    std::printf("== %s\n", paused ? "paused" : "playing");
    report("click → the picture asked for presented", toPresented);
    report("click → that picture painted (at most)", toPainted);
    if (paused)
        report("distance of the paused picture from the point asked", landedMs);
    std::printf("clicks whose picture never came within 3 s: %d\n", missed);
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const std::optional<BenchArguments> run = benchArguments(app.arguments(), "click");
    if (!run)
        return 2;
    QTemporaryDir dir;
    const std::unique_ptr<Console> console = startLoopingBenchConsole(dir, *run);
    if (!console)
        return 1;
    MainWindow* main = console->main();
    benchButton(main, "btnLayerA")->click();
    pause(1500);
    auto* surface = static_cast<OutputWindow*>(console->window("playout"))->surface();
    clickAlong(main, surface, false);
    benchButton(main, "btnPauseA")->click();
    pause(500);
    clickAlong(main, surface, true);
    for (const int channel : {1, 2})
        std::printf("Player %c: %d pictures dropped in all\n", channel == 1 ? 'A' : 'B',
                    main->channels().ThePlayer(channel)->FramesDropped());
    main->closeWithoutAsking();
    return 0;
}
