// What the sound meter costs the sound thread: the sample peak and the short-term loudness
// (EBU R128) of stereo 48 kHz sound, fed in the device's buffers of 2048 samples, as one
// channel plays it. Prints the CPU time per second of sound and its share of one core.
// Usage: bench_sound_meter [SECONDS_OF_SOUND]  (default 600)
#include "media/sound_meter.h"

#include <QElapsedTimer>
#include <QString>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}
} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, QString(argv[1]).toInt()) : 600;
    constexpr int Rate = 48000, Block = 2048, Channels = 2;
    // One second of a 440 Hz tone with some noise, played round.
    std::vector<int16_t> second(size_t(Rate * Channels));
    unsigned noise = 1;
    for (int i = 0; i < Rate; ++i) {
        noise = noise * 1103515245 + 12345;
        const double value = 4000 * std::sin(2 * M_PI * 440 * i / Rate) + int(noise >> 20) % 200;
        second[size_t(2 * i)] = second[size_t(2 * i + 1)] = int16_t(value);
    }
    SoundMeter meter;
    std::vector<int16_t> block(size_t(Block * Channels));
    const long blocks = long(seconds) * Rate / Block;
    const double start = threadSeconds();
    for (long b = 0; b < blocks; ++b) {
        for (int i = 0; i < Block * Channels; ++i)
            block[size_t(i)] = second[size_t((b * Block * Channels + i) % (Rate * Channels))];
        meter.add(block.data(), Block, Channels, Rate, double(b) * Block / Rate);
    }
    const double cpu = threadSeconds() - start;
    const double perSecond = cpu / (double(blocks) * Block / Rate);
    std::printf("sound meter: %.1f us of CPU per second of stereo 48 kHz sound (%.3f %% of one "
                "core), %.1f us per 2048-sample buffer; last reading %.1f dBFS, %.1f LUFS\n",
                perSecond * 1e6, perSecond * 100, cpu / double(blocks) * 1e6,
                meter.reading(double(blocks) * Block / Rate).level,
                meter.reading(double(blocks) * Block / Rate).loudness);
    return 0;
}
