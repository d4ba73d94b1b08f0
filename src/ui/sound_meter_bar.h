#pragma once

#include <QWidget>

// A channel's sound meter: the level from -60 to 0 dBFS as a bar (green, yellow from -18,
// red from -6), the peak held as a line, a "CLIP" lamp, and the short-term loudness in LUFS.
class SoundMeterBar : public QWidget {
public:
    static constexpr double Floor = -60.0;

    explicit SoundMeterBar(QWidget* parent = nullptr);

    void showReading(double level, double peak, bool clipped, double loudness);
    double level() const { return m_level; }
    double peak() const { return m_peak; }
    bool clipped() const { return m_clipped; }
    // As it reads beside the bar: "-23.0 LUFS", "- LUFS" at the floor.
    QString loudnessText() const;

    QSize sizeHint() const override { return {230, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = Floor;
    double m_peak = Floor;
    bool m_clipped = false;
    double m_loudness = -70;
};
