/*
 * A horizontal slider that also paints a blue strip along its bottom edge, running from the left
 * up to the selection end. It turns a press beside the thumb into a jump there, followed by an
 * ordinary thumb drag. The selection end is kept apart from the slider value, so the strip can
 * move with playback while the operator holds the thumb.
 */
#include "channels/position_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

PositionBar::PositionBar(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
}

void PositionBar::setSelectionEnd(int position)
{
    // An unchanged end returns before update(), so repeated ticks at the same position cause no
    // repaint.
    if (position == m_selectionEnd)
        return;
    m_selectionEnd = position;
    update();
}

void PositionBar::paintEvent(QPaintEvent* event)
{
    QSlider::paintEvent(event);
    if (maximum() <= minimum() || m_selectionEnd <= minimum())
        return;
    QPainter painter(this);
    // The end is mapped onto width() - 1 pixels: with a range of 0..100, an end of 50 and a
    // 201-pixel bar, the strip reaches x 100.
    const int end =
        QStyle::sliderPositionFromValue(minimum(), maximum(), m_selectionEnd, width() - 1);
    painter.fillRect(QRect(0, height() - 4, end, 3), QColor(0x30, 0xa0, 0xff));
}

void PositionBar::mousePressEvent(QMouseEvent* event)
{
    // A click beside the thumb takes it there and holds it, as in every media player: a drag
    // goes on from there, and the release seeks.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const auto part = [&](QStyle::SubControl control) {
        return style()->subControlRect(QStyle::CC_Slider, &option, control, this);
    };
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || maximum() <= minimum() ||
        part(QStyle::SC_SliderHandle).contains(at)) {
        QSlider::mousePressEvent(event);
        return;
    }
    const QRect groove = part(QStyle::SC_SliderGroove);
    const int thumb = part(QStyle::SC_SliderHandle).width();
    // The thumb's left edge follows the pointer minus half a thumb, over a span of groove width
    // minus thumb width. With a groove at 0 that is 220 wide, a 20-pixel thumb and a click at x
    // 110, this gives 100 of 200, the middle value.
    setSliderPosition(QStyle::sliderValueFromPosition(minimum(), maximum(),
                                                      at.x() - groove.x() - thumb / 2,
                                                      groove.width() - thumb, option.upsideDown));
    // The option is read again so that the handle rectangle reflects the new position before the
    // press is replayed on its centre.
    initStyleOption(&option);
    const QPoint thumbCentre = part(QStyle::SC_SliderHandle).center();
    QMouseEvent onThumb(event->type(), thumbCentre, mapToGlobal(thumbCentre), event->button(),
                        event->buttons(), event->modifiers());
    QSlider::mousePressEvent(&onThumb);
}
