#pragma once

#include "media/ffmpeg_types.h"

#include <QImage>
#include <QString>
#include <functional>
#include <mutex>

struct LiveSettings;
class VideoSink;

// Puts the pictures of one opening on its video sink: the display rectangle for the aspect
// asked for, centred on the surface, the video hook's drawing, the scaling to that rectangle
// and the vertical flip. Keeps the picture on screen for currentFrame().
//
// Threads: present() on the playback thread, which owns the scaler; currentFrame() and
// leaveSink() on any thread (the picture on screen and the sink are each under a lock).
class PicturePresenter {
public:
    // Draws on the picture (32-bit RGB, its own size) whose time is `pts` microseconds when
    // the live settings ask for it; `update` false shows the picture as it came.
    using Hook = std::function<void(QImage& picture, int64_t pts, bool& update)>;

    PicturePresenter(VideoSink* sink, const LiveSettings& live, Hook hook,
                     std::function<void(const QString& line)> log);

    // Shows this picture, whose time is `pts` seconds; `source` is the decoded picture it was
    // filtered from, if any (kept for currentSourceFrame()).
    void present(const AVFrame* frame, double pts, const AVFrame* source = nullptr);
    // Makes this picture ready to be shown (scaled for the sink as it is now), so that its
    // present() only hands it over: for a first picture that must come on time.
    void prepare(const AVFrame* frame, double pts);
    // Shows nothing more on the sink; returns once a picture being shown is on it.
    void leaveSink();
    // Shows its pictures on its sink again.
    void returnToSink();
    // The picture on screen in 32-bit RGB, at its own size or scaled to `size`; empty when
    // none.
    QImage currentFrame(const QSize& size = {});
    // The decoded picture the one on screen was filtered from (before crop, perspective and
    // the colour filters), in 32-bit RGB; empty when none.
    QImage currentSourceFrame(const QSize& size = {});

private:
    // A picture scaled for the sink, and what it was made for.
    struct Rendered {
        QImage picture;
        QRect target;
        QColor background;
        QSize surface;
        const uint8_t* data = nullptr; // the frame's
        double pts = 0;
        float aspect = 0;
        bool flipped = false;
    };
    // `frame` made ready for a sink of this size; a null picture when it cannot be.
    Rendered render(const AVFrame* frame, double pts, const QSize& surface);

    std::mutex m_sinkMutex; // held while a picture goes to the sink
    VideoSink* m_sink;
    VideoSink* const m_ownSink;
    const LiveSettings& m_live;
    Hook m_hook;
    std::function<void(const QString& line)> m_log;
    SwsContextPtr m_scaler;
    Rendered m_ready; // made by prepare() (under m_sinkMutex)
    std::mutex m_shownMutex;
    FramePtr m_shown;
    FramePtr m_shownSource;
};
