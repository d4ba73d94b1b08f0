#pragma once

#include "engine/colour_scale.h"

#include <QObject>

class PlayoutEngine;
class QPushButton;
class QSlider;
class QSpinBox;

// The brightness, saturation and hue bars of one channel, the numbers under them, "B", "S",
// "H" and "RESET ALL" (positions and values: colour_scale). A bar moved by the operator sets
// the channel's value in the engine, which sends it live into the picture; the bars and the
// numbers show the engine's values whoever set them, and a number typed in moves its bar.
// Saturation and brightness act only while the console's handlers are armed; hue always.
class ColourBars : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QSlider* bars[3]; // brightness, saturation, hue
        QSpinBox* numbers[3];
        QPushButton* resets[3]; // "B", "S", "H"
        QPushButton* resetAll;
    };
    ColourBars(Controls controls, PlayoutEngine& engine, int channel, const bool& handlersArmed,
               QObject* parent = nullptr);

    // The bars and the numbers at the channel's values, each bar at the nearest step.
    void show();

private:
    void moved(ColourControl which, int position);

    Controls m_controls;
    PlayoutEngine& m_engine;
    const int m_channel;
    const bool& m_armed;
    bool m_showing = false;
};
