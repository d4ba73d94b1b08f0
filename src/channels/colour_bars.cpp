/*
 * Ties one channel's brightness, saturation and hue bars, their numbers and their reset buttons to
 * the engine. Moving a bar goes through moved, which updates the number and, outside show, sends
 * the converted value to the engine. When the engine reports a picture change for this channel,
 * show sets the bars from the clip settings. Typed numbers and resets only move bars, so they
 * reach the engine through moved as well.
 */
#include "channels/colour_bars.h"

#include "engine/playout_engine.h"

#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

ColourBars::ColourBars(Controls controls, PlayoutEngine& engine, int channel,
                       const bool& handlersArmed, QObject* parent)
    : QObject(parent)
    , m_controls(controls)
    , m_engine(engine)
    , m_channel(channel)
    , m_armed(handlersArmed)
{
    for (const ColourControl which : colour_scale::All) {
        const int i = int(which);
        QSlider* bar = m_controls.bars[i];
        connect(bar, &QSlider::valueChanged, this,
                [this, which](int position) { moved(which, position); });
        // A number moves its bar only while it is being typed in.
        QSpinBox* number = m_controls.numbers[i];
        connect(number, &QSpinBox::valueChanged, this, [bar, number, which](int shown) {
            if (number->hasFocus())
                bar->setValue(colour_scale::number(which, shown)); // the scale is its own inverse
        });
        connect(m_controls.resets[i], &QPushButton::clicked, this,
                [bar, i] { bar->setValue(colour_scale::Neutral[i]); });
    }
    connect(m_controls.resetAll, &QPushButton::clicked, this, [this] {
        for (const ColourControl which : colour_scale::All)
            m_controls.bars[int(which)]->setValue(colour_scale::Neutral[int(which)]);
    });
    connect(&m_engine, &PlayoutEngine::pictureChanged, this, [this](int changed) {
        if (changed == m_channel)
            show();
    });
}

void ColourBars::moved(ColourControl which, int position)
{
    m_controls.numbers[int(which)]->setValue(colour_scale::number(which, position));
    // m_armed refers to the console's own flag, so arming or disarming takes effect at once; hue
    // is sent even while disarmed.
    if (m_showing || (!m_armed && which != ColourControl::Hue))
        return;
    m_engine.setColour(m_channel, which, colour_scale::value(which, position));
}

void ColourBars::show()
{
    const ClipSettings& clip = m_engine.state().clipSettings[m_channel];
    const double values[3] = {clip.FBrightness, clip.FSaturation, clip.FHue};
    // Raised so that moved, triggered by the setValue calls below, does not write the values it
    // has just read back into the engine.
    m_showing = true;
    for (const ColourControl which : colour_scale::All) {
        const int position = colour_scale::position(which, values[int(which)]);
        m_controls.bars[int(which)]->setValue(position);
        m_controls.numbers[int(which)]->setValue(colour_scale::number(which, position));
    }
    m_showing = false;
}
