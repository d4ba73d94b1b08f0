/*
 * Draws one channel's meter in a widget of fixed size. showReading stores the level, peak, clip
 * state and loudness, and repaints only when one of them changed. paintEvent draws the bar, the
 * CLIP lamp and the loudness text from those stored values, left to right.
 */
#include "ui/sound_meter_bar.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr int LampWidth = 34;
constexpr int TextWidth = 74;
} // namespace

SoundMeterBar::SoundMeterBar(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(sizeHint());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SoundMeterBar::showReading(double level, double peak, bool clipped, double loudness)
{
    // Exact comparison: an identical reading skips the repaint.
    if (level == m_level && peak == m_peak && clipped == m_clipped && loudness == m_loudness)
        return;
    m_level = level;
    m_peak = peak;
    m_clipped = clipped;
    m_loudness = loudness;
    update();
}

QString SoundMeterBar::loudnessText() const
{
    // Loudness at or below -70 reads as none. Otherwise it has one decimal, so -23.04 gives "-23.0
    // LUFS".
    return m_loudness <= -70 ? QStringLiteral("- LUFS")
                             : QStringLiteral("%1 LUFS").arg(m_loudness, 0, 'f', 1);
}

void SoundMeterBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The bar takes the width left after the lamp, the text and two 4-pixel gaps, and is inset 4
    // pixels top and bottom. At the 230 x 18 size hint it is 230-34-74-8 = 114 pixels wide and 10
    // high.
    const QRect bar(0, 4, width() - LampWidth - TextWidth - 8, height() - 8);
    const auto x = [&](double db) {
        // Maps dBFS to x linearly, clamped to Floor..0: -60 gives the left edge, 0 the right edge
        // and -30 the middle.
        return bar.left() + int(bar.width() * (std::clamp(db, Floor, 0.0) - Floor) / -Floor);
    };
    p.fillRect(bar, QColor(20, 20, 20));
    struct Zone {
        double from, to;
        QColor colour;
    };
    for (const Zone& zone :
         {Zone{Floor, -18, QColor(40, 200, 80)}, Zone{-18, -6, QColor(230, 200, 40)},
          Zone{-6, 0, QColor(230, 50, 40)}}) {
        // Zones fill in order up to the level. A level of -10 fills green from -60 to -18 and
        // yellow from -18 to -10, then stops at the red zone.
        if (m_level <= zone.from)
            break;
        const int left = x(zone.from), right = x(std::min(m_level, zone.to));
        p.fillRect(QRect(left, bar.top(), right - left, bar.height()), zone.colour);
    }
    if (m_peak > Floor) {
        p.setPen(QPen(Qt::white, 2));
        // Kept one pixel inside the right edge, so the 2-pixel line at 0 dBFS stays within the
        // bar.
        const int peakX = std::min(x(m_peak), bar.right() - 1);
        p.drawLine(peakX, bar.top(), peakX, bar.bottom());
    }
    p.setPen(QColor(90, 90, 90));
    p.drawRect(bar.adjusted(0, 0, -1, -1));

    const QRect lamp(bar.right() + 4, 2, LampWidth, height() - 4);
    p.fillRect(lamp, m_clipped ? QColor(230, 30, 30) : QColor(60, 20, 20));
    // The lamp's caption uses the widget's font, three quarters of its size and bold.
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.75);
    small.setBold(true);
    p.setFont(small);
    p.setPen(m_clipped ? Qt::white : QColor(140, 90, 90));
    p.drawText(lamp, Qt::AlignCenter, QStringLiteral("CLIP"));

    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(lamp.right() + 4, 0, TextWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
               loudnessText());
}
