#pragma once

#include "media/video_sink.h"

#include <QMutex>
#include <QWaitCondition>
#include <QWidget>
#include <chrono>

// A widget that shows the latest picture a player presented on it. The player presents from
// its playback thread; the picture is kept under a lock and painted on the user-interface
// thread at the next repaint. While the surface is shown, a picture presented from another
// thread before the one before it was painted waits for that paint (at most
// longestPaintWait()), so that a user-interface thread a little late loses no picture.
class VideoSurface : public QWidget, public VideoSink {
    Q_OBJECT
public:
    explicit VideoSurface(QWidget* parent = nullptr);

    QSize surfaceSize() const override;
    void present(const QImage& picture, const QRect& target, const QColor& background) override;
    void clear(const QColor& background) override;

    // A picture is on the surface (not only its background colour).
    bool showsPicture() const;
    // The latest picture presented, null when none (for benchmarks and tests).
    QImage picture() const;
    // The picture painted last, null when none (for benchmarks and tests).
    QImage paintedPicture() const;
    // How many pictures were presented and painted (for benchmarks and tests).
    qint64 presentedCount() const;
    qint64 paintedCount() const;
    // How many pictures were replaced by the next before they were painted.
    qint64 neverPaintedCount() const;
    // How long a picture waits for the paint of the one before (20 ms); then it takes its place.
    void setLongestPaintWait(std::chrono::milliseconds wait);

signals:
    // Each picture presented, in order, from the presenting thread; a null picture when the
    // surface is cleared to its colour. For tests that follow every picture: paints skip some
    // when the user-interface thread is busy. Connect it queued.
    void presented(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void scheduleRepaint();

    mutable QMutex m_mutex; // guards everything below
    QWaitCondition m_paintDone;
    QImage m_picture;
    QImage m_paintedPicture;
    QRect m_target;
    QColor m_background = Qt::black;
    QSize m_size;
    qint64 m_presented = 0;
    qint64 m_painted = 0;
    qint64 m_neverPainted = 0;
    bool m_repaintPending = false;
    bool m_unpainted = false;  // the picture presented last has not been painted yet
    bool m_paintsCome = false; // it was painted since it was shown and no wait ran out
    std::chrono::milliseconds m_longestPaintWait{20};
};
