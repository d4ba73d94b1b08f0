#include "media/picture_presenter.h"

#include "media/player_types.h"
#include "media/scaler_image.h"
#include "media/video_sink.h"

#include <QColor>
#include <cmath>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {
// The picture in 32-bit RGB, at its own size or scaled to `size`.
QImage toRgbImage(const AVFrame* frame, QSize size = {})
{
    if (size.isEmpty())
        size = QSize(frame->width, frame->height);
    QImage picture = scalerImage(size);
    if (picture.isNull())
        return {};
    SwsContextPtr converter(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                       size.height(), AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr));
    uint8_t* planes[1] = {picture.bits()};
    const int strides[1] = {int(picture.bytesPerLine())};
    sws_scale(converter.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    return picture;
}

// Qt's format for FFmpeg's packed 32-bit RGB formats (their fourth byte ignored), or none.
QImage::Format packedRgbFormat(int format)
{
    switch (format) {
    case AV_PIX_FMT_RGB32: // B, G, R, A in memory on this byte order, as Qt's RGB32
    case AV_PIX_FMT_0RGB32:
        return QImage::Format_RGB32;
    case AV_PIX_FMT_RGBA:
    case AV_PIX_FMT_RGB0:
        return QImage::Format_RGBX8888;
    default:
        return QImage::Format_Invalid;
    }
}
} // namespace

PicturePresenter::PicturePresenter(VideoSink* sink, const LiveSettings& live, Hook hook,
                                   std::function<void(const QString& line)> log)
    : m_sink(sink)
    , m_ownSink(sink)
    , m_live(live)
    , m_hook(std::move(hook))
    , m_log(std::move(log))
{
}

void PicturePresenter::present(const AVFrame* frame, double pts, const AVFrame* source)
{
    {
        std::lock_guard lock(m_shownMutex);
        if (!m_shown) {
            m_shown.reset(av_frame_alloc());
            m_shownSource.reset(av_frame_alloc());
        }
        av_frame_unref(m_shown.get());
        av_frame_ref(m_shown.get(), frame);
        av_frame_unref(m_shownSource.get());
        if (source && source->buf[0])
            av_frame_ref(m_shownSource.get(), source);
    }
    std::lock_guard lock(m_sinkMutex);
    Rendered ready = std::exchange(m_ready, {});
    if (!m_sink)
        return;
    const QSize surface = m_sink->surfaceSize();
    if (ready.picture.isNull() || ready.data != frame->data[0] || ready.pts != pts ||
        ready.surface != surface || ready.aspect != m_live.aspectRatio ||
        ready.flipped != m_live.verticalFlip)
        ready = render(frame, pts, surface);
    if (!ready.picture.isNull())
        m_sink->present(ready.picture, ready.target, ready.background);
}

void PicturePresenter::prepare(const AVFrame* frame, double pts)
{
    std::lock_guard lock(m_sinkMutex);
    if (m_sink)
        m_ready = render(frame, pts, m_sink->surfaceSize());
}

PicturePresenter::Rendered PicturePresenter::render(const AVFrame* frame, double pts,
                                                    const QSize& surface)
{
    Rendered rendered;
    if (surface.isEmpty() || frame->width <= 0 || frame->height <= 0)
        return rendered;
    rendered.surface = surface;
    rendered.data = frame->data[0];
    rendered.pts = pts;
    rendered.background = m_live.background();
    rendered.flipped = m_live.verticalFlip;

    // The display rectangle: the stream's own aspect, the surface's, or the one asked for.
    const float aspect = m_live.aspectRatio;
    rendered.aspect = aspect;
    double ratio = aspect;
    if (aspect == 0) {
        const AVRational sar = frame->sample_aspect_ratio;
        ratio = double(frame->width) / frame->height * (sar.num > 0 ? av_q2d(sar) : 1.0);
    } else if (aspect < 0) {
        ratio = double(surface.width()) / surface.height();
    }
    int height = surface.height();
    int width = int(std::lround(height * ratio)) & ~1;
    if (width > surface.width()) {
        width = surface.width();
        height = int(std::lround(width / ratio)) & ~1;
    }
    width = std::max(width, 2);
    height = std::max(height, 2);
    rendered.target =
        QRect((surface.width() - width) / 2, (surface.height() - height) / 2, width, height);

    FramePtr hooked;
    const AVFrame* source = frame;
    if (m_live.videoHook && m_hook) {
        // The hook draws on the picture at its own size, in 32-bit RGB.
        QImage picture = toRgbImage(frame);
        bool update = true;
        try {
            m_hook(picture, int64_t(pts * 1e6), update);
        } catch (const std::exception& error) {
            m_log(QStringLiteral("Error occurs OnVideoHook: %1")
                      .arg(QString::fromUtf8(error.what())));
            update = false;
        } catch (...) {
            m_log(QStringLiteral("Error occurs OnVideoHook: unknown error"));
            update = false;
        }
        if (update) {
            hooked.reset(av_frame_alloc());
            hooked->format = AV_PIX_FMT_BGRA;
            hooked->width = picture.width();
            hooked->height = picture.height();
            av_frame_get_buffer(hooked.get(), 0);
            av_image_copy_plane(hooked->data[0], hooked->linesize[0], picture.constBits(),
                                int(picture.bytesPerLine()), picture.width() * 4, picture.height());
            source = hooked.get();
        }
    }

    // A new image each time: the sink keeps the one it was given without copying it.
    QImage scaled;
    const QImage::Format packedRgb = packedRgbFormat(source->format);
    if (packedRgb != QImage::Format_Invalid && source->linesize[0] > 0 &&
        QSize(source->width, source->height) != QSize(width, height)) {
        // Qt scales packed RGB (HAP, stills, the hook's drawing) several times faster than
        // FFmpeg's scaler, which takes it through YUV: 2 against 14 ms from 1080p to 540p.
        scaled =
            QImage(source->data[0], source->width, source->height, source->linesize[0], packedRgb)
                .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.convertTo(QImage::Format_RGB32);
    } else {
        // Made smaller, a picture is averaged over the area each pixel covers: as smooth as
        // bilinear at that size and a third quicker (4.4 against 3.0 ms from 2160p to 540p).
        const bool smaller = width <= source->width && height <= source->height;
        m_scaler.reset(sws_getCachedContext(
            m_scaler.release(), source->width, source->height, AVPixelFormat(source->format), width,
            height, AV_PIX_FMT_BGRA, smaller ? SWS_AREA : SWS_BILINEAR, nullptr, nullptr, nullptr));
        scaled = scalerImage(QSize(width, height));
        if (scaled.isNull())
            return rendered;
        uint8_t* planes[1] = {scaled.bits()};
        const int strides[1] = {int(scaled.bytesPerLine())};
        sws_scale(m_scaler.get(), source->data, source->linesize, 0, source->height, planes,
                  strides);
    }
    if (scaled.isNull())
        return rendered;
    // Flipped afterwards: the scaler's fast paths write past a row's end, which a bottom-up
    // (negative stride) output turns into writes before the image.
    if (rendered.flipped)
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(scaled.scanLine(top), scaled.scanLine(top) + scaled.bytesPerLine(),
                             scaled.scanLine(bottom));
    rendered.picture = scaled;
    return rendered;
}

void PicturePresenter::leaveSink()
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = nullptr;
}

void PicturePresenter::returnToSink()
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = m_ownSink;
}

QImage PicturePresenter::currentFrame(const QSize& size)
{
    std::lock_guard lock(m_shownMutex);
    if (!m_shown || m_shown->width <= 0)
        return {};
    return toRgbImage(m_shown.get(), size);
}

QImage PicturePresenter::currentSourceFrame(const QSize& size)
{
    std::lock_guard lock(m_shownMutex);
    if (!m_shownSource || m_shownSource->width <= 0)
        return {};
    return toRgbImage(m_shownSource.get(), size);
}
