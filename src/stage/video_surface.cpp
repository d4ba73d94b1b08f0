/*
 * Holds the last picture a player hands over and paints it on the user-interface thread. present()
 * stores the picture, target and background under m_mutex, counts it, emits presented() and queues
 * one repaint. paintEvent() fills the uncovered area, draws the picture, records it as painted and
 * wakes any presenter waiting on m_paintDone. A presenter on another thread waits for the previous
 * paint only while m_paintsCome holds: a wait that runs out or a hide clears it, and the next
 * paint sets it again. clear() drops the picture, so only the colour is painted.
 */
#include "stage/video_surface.h"

#include <QDeadlineTimer>
#include <QPainter>
#include <QThread>

VideoSurface::VideoSurface(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The size is cached so surfaceSize() can answer from the playback thread under the lock
    // without touching the widget; resizeEvent() keeps it current.
    m_size = size();
}

QSize VideoSurface::surfaceSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_size;
}

void VideoSurface::present(const QImage& picture, const QRect& target, const QColor& background)
{
    {
        QMutexLocker lock(&m_mutex);
        // Never on the user-interface thread itself: it paints. A wait that runs out (the
        // window is not exposed, the thread is stuck) ends the waits until paints come again.
        if (m_unpainted && m_paintsCome && QThread::currentThread() != thread() &&
            !m_paintDone.wait(&m_mutex, QDeadlineTimer(m_longestPaintWait)))
            m_paintsCome = false;
        // A picture still unpainted when the next one arrives is counted as never painted; the
        // first presentation, over a null m_picture, is not counted.
        if (m_unpainted && !m_picture.isNull())
            ++m_neverPainted;
        m_picture = picture; // shared: the player draws the next picture into a new image
        m_target = target;
        m_background = background;
        m_unpainted = true;
        ++m_presented;
    }
    // Emitted after the lock is released, so a directly connected slot that calls back into the
    // surface does not block on m_mutex.
    emit presented(picture);
    scheduleRepaint();
}

void VideoSurface::clear(const QColor& background)
{
    {
        QMutexLocker lock(&m_mutex);
        m_picture = QImage();
        m_background = background;
        m_unpainted = false;
    }
    emit presented(QImage());
    scheduleRepaint();
}

bool VideoSurface::showsPicture() const
{
    QMutexLocker lock(&m_mutex);
    return !m_picture.isNull();
}

QImage VideoSurface::picture() const
{
    QMutexLocker lock(&m_mutex);
    return m_picture;
}

QImage VideoSurface::paintedPicture() const
{
    QMutexLocker lock(&m_mutex);
    return m_paintedPicture;
}

void VideoSurface::scheduleRepaint()
{
    QMutexLocker lock(&m_mutex);
    if (m_repaintPending)
        return;
    // However many presents come between two paints, they queue a single update(); paintEvent()
    // clears the flag, so the first present after a paint queues the next one.
    m_repaintPending = true;
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

qint64 VideoSurface::presentedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_presented;
}

qint64 VideoSurface::paintedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_painted;
}

qint64 VideoSurface::neverPaintedCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_neverPainted;
}

void VideoSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QMutexLocker lock(&m_mutex);
    m_repaintPending = false;
    // The colour only where no opaque picture covers it: a 3840x2160 fill costs some 3 ms.
    QRegion uncovered(rect());
    // Example: a 1920x1080 opaque picture at (0,0) on a 3840x2160 surface leaves only the area to
    // its right and below to fill; a picture with alpha gets the full fill beneath it.
    if (!m_picture.isNull() && !m_picture.hasAlphaChannel())
        uncovered -= QRect(m_target.topLeft(), m_picture.size());
    for (const QRect& area : uncovered)
        painter.fillRect(area, m_background);
    if (!m_picture.isNull()) {
        painter.drawImage(m_target.topLeft(), m_picture);
        ++m_painted;
    }
    m_paintedPicture = m_picture;
    m_unpainted = false;
    m_paintsCome = true;
    m_paintDone.wakeAll();
}

void VideoSurface::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    QMutexLocker lock(&m_mutex);
    // Hidden, no paint will come: a waiting presenter is woken, and later presents do not wait
    // until a paint sets m_paintsCome again.
    m_paintsCome = false;
    m_paintDone.wakeAll();
}

void VideoSurface::setLongestPaintWait(std::chrono::milliseconds wait)
{
    QMutexLocker lock(&m_mutex);
    m_longestPaintWait = wait;
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    QMutexLocker lock(&m_mutex);
    m_size = size();
}
