/*
 * Draws a channel's crop, outline and perspective masks on pictures, turns sound buffers into
 * meter levels, and installs both on a player's threads. attach gives the player a picture hook
 * that copies the channel's published marks and masks each picture, and a sound hook that measures
 * each buffer's peaks. publish and marks share each channel's mutex with the playback thread. The
 * sound path packs levels into an atomic word and queues at most one pending display call on the
 * user-interface thread. Channel 2 uses the second slot and any other number the first.
 */
#include "channels/channel_hooks.h"

#include "media/ff_player.h"
#include "shared/bgr_colour.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <cmath>
#include <cstdlib>

void drawEditMarks(QImage& picture, const PictureMarks& marks)
{
    // An empty size would divide by zero in the scale below.
    if (!marks.editing() || marks.size.isEmpty())
        return;
    QPainter painter(&picture);
    // Maps the clip's pixel coordinates onto the picture: a 1920-wide clip drawn 960 wide scales
    // by 0.5.
    painter.scale(double(picture.width()) / marks.size.width(),
                  double(picture.height()) / marks.size.height());
    QPen pen(Qt::white, 2, Qt::DashDotLine);
    pen.setCosmetic(true); // as wide whatever the picture's scale
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (marks.cropEdit)
        painter.drawRect(QRect(QPoint(marks.cropLeft, marks.cropTop),
                               QPoint(marks.cropRight, marks.cropBottom)));
    if (marks.perspectiveEdit) {
        const auto& c = marks.outline;
        // The outline is stored top left, top right, bottom left, bottom right, so visiting 0, 1,
        // 3, 2 walks round the quadrilateral instead of crossing it.
        painter.drawPolygon(QPolygon({c[0], c[1], c[3], c[2]}));
    }
}

void drawPictureMarks(QImage& picture, const PictureMarks& marks, const QColor& background)
{
    // The corners fit only a picture of the clip's size, so a turned or scaled picture is left
    // unmasked.
    if (!marks.masks || picture.size() != marks.size)
        return;
    QPainter painter(&picture);
    const int w = marks.size.width();
    const int h = marks.size.height();
    const auto& c = marks.corners;
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    // Each mask joins two picture corners to the two stored corners on that side, filling the gap
    // between the picture's edge and the warped quadrilateral.
    for (const QPolygon& mask : {QPolygon({{0, 0}, c[0], c[2], {0, h}}),  // left
                                 QPolygon({{0, 0}, c[0], c[1], {w, 0}}),  // top
                                 QPolygon({{w, 0}, c[1], c[3], {w, h}}),  // right
                                 QPolygon({{w, h}, c[3], c[2], {0, h}})}) // bottom
        painter.drawPolygon(mask);
}

MeterLevels meterLevels(const int16_t* samples, int frames, int channels)
{
    int peaks[2] = {0, 0};
    for (int frame = 0; frame < frames; ++frame)
        for (int ch = 0; ch < channels; ++ch) {
            // Widening before abs makes -32768 give 32768 instead of overflowing int16_t.
            const int sample = std::abs(int(samples[frame * channels + ch]));
            // Channels 0, 2, 4 feed the left peak, 1, 3, 5 the right; a mono buffer leaves the
            // right meter at 0.
            int& peak = peaks[ch % 2];
            peak = std::max(peak, sample);
        }
    // Rounded half to even, as the default rounding mode does.
    const auto meter = [](int peak) { return int(std::lrint(peak * 100.0 / 32768)); };
    return {meter(peaks[0]), meter(peaks[1])};
}

ChannelHooks::ChannelHooks(ShowMeters showMeters, QObject* parent)
    : QObject(parent)
    , m_showMeters(std::move(showMeters))
{
}

void ChannelHooks::attach(TFFPlayer* player)
{
    // The channel is read once and captured by value, so later Tag changes don't move the hooks.
    const int c = player->Tag;
    // The playback thread: a copy of the marks, then the drawing.
    player->OnVideoHook = [this, c](TFFPlayer* sender, QImage& picture, int64_t, bool& update) {
        // The marks are copied, so the mutex is not held while painting.
        const PictureMarks drawn = marks(c);
        update = drawn.masks;
        if (update)
            drawPictureMarks(picture, drawn, bgrColour(sender->BackColor()));
    };
    // The sound thread: never blocks.
    player->OnAudioHook = [this, c](TFFPlayer*, int64_t, uint8_t* samples, int bytes, int,
                                    int channels) {
        // Zero channels would divide by zero below.
        if (channels <= 0)
            return;
        // Two bytes per sample: 4096 bytes of stereo give 1024 frames, and a trailing partial
        // frame is dropped.
        const int frames = bytes / 2 / channels;
        levelsArrived(c, meterLevels(reinterpret_cast<const int16_t*>(samples), frames, channels));
    };
}

void ChannelHooks::levelsArrived(int c, MeterLevels levels)
{
    Channel& ch = channel(c);
    // Both levels go into one atomic word so the reader always gets a matching pair; each is
    // 0..100 and fits in 16 bits.
    ch.levels = uint32_t(levels.left) << 16 | uint32_t(levels.right);
    // exchange returns the old flag, so only the first buffer after a display queues a call; later
    // ones only overwrite the levels.
    if (ch.showPending.exchange(true))
        return; // the user-interface thread has not shown the last ones yet: it takes these
    QMetaObject::invokeMethod(
        this,
        [this, c] {
            Channel& shown = channel(c);
            // The flag is cleared before reading, so levels stored after the read queue a fresh
            // call instead of being lost.
            shown.showPending = false;
            const uint32_t latest = shown.levels;
            m_showMeters(c, {int(latest >> 16), int(latest & 0xffff)});
        },
        Qt::QueuedConnection);
}

void ChannelHooks::publish(int c, const PictureMarks& marks)
{
    Channel& ch = channel(c);
    // Keeps the playback thread from copying half-written marks.
    std::lock_guard lock(ch.mutex);
    ch.marks = marks;
}

PictureMarks ChannelHooks::marks(int c) const
{
    const Channel& ch = channel(c);
    std::lock_guard lock(ch.mutex);
    return ch.marks;
}
