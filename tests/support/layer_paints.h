#pragma once

#include "media/numbered_frames.h"
#include "stage/video_surface.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QList>
#include <QObject>
#include <optional>

// What the audience sees on a layer at each of its paints: the numbered picture (or another
// picture, or the layer's own colour), its shape and when it was painted. And every picture
// put on the layer, in order: on a busy machine one paint may show only the later of two.
class LayerPaints : public QObject {
public:
    struct Paint {
        std::optional<PictureNumber> number; // none: another picture, or the colour
        bool picture = false;                // false: the layer's colour
        QSize size;                          // of the picture on the layer
        qint64 atMs = 0;                     // since the clock was last started
        QString text() const
        {
            return !picture ? QStringLiteral("colour")
                   : number ? QStringLiteral("%1:%2").arg(number->clip).arg(number->number)
                            : QStringLiteral("other");
        }
    };

    explicit LayerPaints(VideoSurface* surface)
        : m_surface(surface)
    {
        m_clock.start();
        surface->installEventFilter(this);
        connect(
            surface, &VideoSurface::presented, this,
            [this](const QImage& picture) {
                presented.append(
                    Paint{readPictureNumber(picture), !picture.isNull(), picture.size()}.text());
            },
            Qt::QueuedConnection);
    }

    QList<Paint> paints;
    QStringList presented; // as Paint::text() gives them

    // Forgets what was painted and counts the time from now.
    void restart()
    {
        paints.clear();
        presented.clear();
        m_clock.restart();
    }
    QStringList texts() const
    {
        QStringList all;
        for (const Paint& paint : paints)
            all.append(paint.text());
        return all;
    }
    // The number of the picture painted last; -1 when it was none of the numbered ones.
    int lastNumber() const
    {
        return paints.isEmpty() || !paints.last().number ? -1 : paints.last().number->number;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const QImage picture = m_surface->picture();
            paints.append({readPictureNumber(picture), m_surface->showsPicture(), picture.size(),
                           m_clock.elapsed()});
        }
        return false;
    }

private:
    VideoSurface* m_surface;
    QElapsedTimer m_clock;
};
