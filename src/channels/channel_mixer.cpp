/*
 * Wires each channel's panel and mixing-column controls to the playout engine and keeps those
 * widgets and the output windows in step with it. Control handlers send changes to the engine. The
 * engine's mixChanged, cutMade, dissolveStarted and dissolveEnded signals lead back to showMix,
 * the gauges and showOpacities, which read the channel's ChannelSnapshot. Until attachWindows runs
 * the windows are null and skipped. The alpha and volume handlers do nothing while the shared
 * handlersArmed flag is false.
 */
#include "channels/channel_mixer.h"

#include "channels/channel_panel.h"
#include "engine/layer_mix.h"
#include "engine/playout_engine.h"
#include "shared/window_system.h"
#include "stage/output_window.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>

ChannelMixer::ChannelMixer(PlayoutEngine& engine, Channel a, Channel b, Controls controls,
                           std::function<void()> play, const bool& handlersArmed, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_channels{a, b}
    , m_controls(controls)
    , m_play(std::move(play))
    , m_handlersArmed(handlersArmed)
{
    wire(1);
    wire(2);
    bindMix();
}

void ChannelMixer::wire(int channel)
{
    Channel& c = at(channel);
    connect(c.mix.cut, &QAbstractButton::clicked, this, [this, channel] { cut(channel); });
    connect(c.mix.dissolve, &QAbstractButton::clicked, this,
            [this, channel] { dissolve(channel); });
    // A right click acts on both channels, so that one replaces the other.
    for (QAbstractButton* button : {c.mix.cut, c.mix.dissolve})
        button->setContextMenuPolicy(Qt::CustomContextMenu);
    // Cuts channel 1 first, then channel 2.
    connect(c.mix.cut, &QWidget::customContextMenuRequested, this, [this] {
        cut(1);
        cut(2);
    });
    // Dissolves channel 2 first, then channel 1.
    connect(c.mix.dissolve, &QWidget::customContextMenuRequested, this, [this] {
        dissolve(2);
        dissolve(1);
    });
    // c refers to an element of the mixer's own array, so the lambda stays valid as long as the
    // mixer.
    const auto mixes = [this, channel, &c] {
        m_engine.mix().setMixes(channel, c.mix.mixVideo->isChecked(), c.mix.mixAudio->isChecked());
    };
    // Applies the boxes' current state to the engine before any toggle arrives.
    mixes();
    for (QAbstractButton* box : {c.mix.mixVideo, c.mix.mixAudio})
        connect(box, &QAbstractButton::toggled, this, mixes);

    ChannelPanel* panel = c.panel;
    connect(panel->alphaSlider(), &QSlider::valueChanged, this,
            [this, channel] { alphaChanged(channel); });
    // The slider is inverted: typing opacity 200 puts it at 55. The focus test keeps showMix's own
    // setValue on the spin box from writing back to the slider.
    connect(panel->alphaNumber(), &QSpinBox::valueChanged, this, [panel](int value) {
        if (panel->alphaNumber()->hasFocus()) // only what the operator types
            panel->alphaSlider()->setValue(255 - value);
    });
    // Slider value 0 stands for opacity 255.
    connect(panel->alphaReset(), &QPushButton::clicked, this,
            [panel] { panel->alphaSlider()->setValue(0); });
    connect(panel->volumeSlider(), &QSlider::valueChanged, this,
            [this, channel] { volumeSliderChanged(channel); });
    QSlider* volume = panel->volumeSlider();
    // Player A's icons move the slider twice, so that the change is reported even from there.
    connect(panel->volumeMaxIcon(), &QPushButton::clicked, this, [volume, channel] {
        if (channel == 1)
            volume->setValue(volume->maximum() - 1);
        volume->setValue(volume->maximum());
    });
    connect(panel->muteIcon(), &QPushButton::clicked, this, [volume, channel] {
        if (channel == 1)
            volume->setValue(1);
        volume->setValue(0);
    });
    connect(panel->muteButton(), &QPushButton::clicked, &m_engine,
            [this, channel](bool down) { m_engine.setMute(channel, down); });
    connect(panel->transitionTime(), &QScrollBar::valueChanged, this,
            [this, channel](int time) { m_engine.setTransitionTime(channel, time); });
    QSlider* speed = panel->speedSlider();
    // Keys and the wheel apply at once; while the left button is held, the value waits for
    // sliderReleased.
    connect(speed, &QSlider::valueChanged, this, [this, channel, speed] {
        // A drag takes effect when the button is released.
        if (!speed->isSliderDown() && !(QGuiApplication::mouseButtons() & Qt::LeftButton))
            m_engine.setSpeed(channel, speed->value());
    });
    connect(speed, &QSlider::sliderReleased, this,
            [this, channel, speed] { m_engine.setSpeed(channel, speed->value()); });
    connect(panel->speedReset(), &QPushButton::clicked, this,
            [this, channel] { resetSpeed(channel); });
}

void ChannelMixer::bindMix()
{
    for (const int channel : {1, 2})
        showMix(channel);
    connect(&m_engine, &PlayoutEngine::mixChanged, this, &ChannelMixer::showMix);
    LayerMix& mix = m_engine.mix();
    connect(&mix, &LayerMix::cutMade, this, [this](int channel) {
        const Channel& c = at(channel);
        const ChannelSnapshot& now = m_engine.channel(channel);
        if (c.mix.mixVideo->isChecked())
            c.mix.videoGauge->setValue(now.layerOpacity > 0 ? c.mix.videoGauge->maximum() : 0);
        if (c.mix.mixAudio->isChecked())
            c.mix.audioGauge->setValue(now.heardVolume > 0 ? c.mix.audioGauge->maximum() : 0);
    });
    connect(&mix, &LayerMix::dissolveStarted, this, [this](int channel) {
        const Channel& c = at(channel);
        // The maxima become the channel's set opacity and volume, so a finished dissolve reads
        // full; showGauges clamps to them.
        c.mix.videoGauge->setMaximum(m_engine.channel(channel).opacity);
        c.mix.audioGauge->setMaximum(m_engine.channel(channel).volume);
        // The window goes on stage first so a video dissolve can be seen.
        if (c.mix.mixVideo->isChecked() && c.window && !c.window->onStage())
            c.window->setOnStage(true);
        showGauges(channel);
    });
    connect(&mix, &LayerMix::dissolveEnded, this, [this](int channel) {
        const Channel& c = at(channel);
        const ChannelSnapshot& now = m_engine.channel(channel);
        // Player A's window stays shown at opacity 0.
        if (channel == 2 && c.window && c.mix.mixVideo->isChecked() && now.offAir &&
            now.layerOpacity == 0)
            c.window->setOnStage(false);
        showGauges(channel);
        showOpacities(); // the other window too, when this was the last dissolve
    });
}

void ChannelMixer::showMix(int channel)
{
    const Channel& c = at(channel);
    const ChannelSnapshot& now = m_engine.channel(channel);
    c.mix.cut->setChecked(now.offAir);
    c.mix.dissolve->setChecked(m_engine.mix().goingOff(channel));
    c.panel->muteButton()->setChecked(now.mute);
    c.panel->showVolumeIcons(now.heardVolume > 0);
    // The bars where the engine has them, whoever moved them (their handlers find nothing
    // to change).
    c.panel->alphaSlider()->setValue(255 - now.opacity);
    // The spin box shows the opacity itself, while the slider holds 255 minus it.
    c.panel->alphaNumber()->setValue(now.opacity);
    // The volume slider is inverted against its maximum.
    c.panel->volumeSlider()->setValue(c.panel->volumeSlider()->maximum() - now.volume);
    c.panel->showVolume(now.volume);
    // Set only on a change, and with signals blocked, so setSpeed is not sent to the engine again.
    if (c.panel->speedSlider()->value() != now.speed) {
        const QSignalBlocker quiet(c.panel->speedSlider()); // applied already
        c.panel->speedSlider()->setValue(now.speed);
    }
    const QString readout = QString::number(now.speed);
    // Text is replaced only when it differs.
    if (c.panel->speedReadout()->text() != readout)
        c.panel->speedReadout()->setText(readout);
    // Gauges follow the engine only while that channel dissolves.
    if (dissolving(channel))
        showGauges(channel);
    showOpacities();
}

void ChannelMixer::showGauges(int channel)
{
    const Channel& c = at(channel);
    const ChannelSnapshot& now = m_engine.channel(channel);
    if (c.mix.mixVideo->isChecked())
        c.mix.videoGauge->setValue(std::min(now.layerOpacity, c.mix.videoGauge->maximum()));
    if (c.mix.mixAudio->isChecked())
        c.mix.audioGauge->setValue(std::min(now.heardVolume, c.mix.audioGauge->maximum()));
}

void ChannelMixer::resetSpeed(int channel)
{
    m_engine.setSpeed(channel, 0);
}

void ChannelMixer::attachWindows(OutputWindow* layerA, OutputWindow* layerB)
{
    m_channels[0].window = layerA;
    m_channels[1].window = layerB;
    showOpacities();
}

namespace {
// The desktop area where a window shows: its stage mask, or its whole rectangle.
QRegion visibleArea(const OutputWindow* window)
{
    // An empty stage mask means the whole window shows.
    const QRegion area =
        window->stageMask().isEmpty() ? QRegion(window->rect()) : window->stageMask();
    return area.translated(window->geometry().topLeft());
}
} // namespace

int ChannelMixer::lowerWindowOpacity() const
{
    const int own = m_engine.channel(1).layerOpacity;
    const OutputWindow* lower = m_channels[0].window;
    const OutputWindow* upper = m_channels[1].window;
    const int upperOpacity = m_engine.channel(2).layerOpacity;
    // Compensation applies only during a dissolve, with B's window seen and not fully opaque, and
    // A's visible area lying wholly inside B's; otherwise A shows its own opacity.
    if (!(dissolving(1) || dissolving(2)) || !upper || !upper->isSeen() || upperOpacity >= 255 ||
        !(visibleArea(lower) - visibleArea(upper)).isEmpty())
        return own;
    // B over A shows B × b + A × (1 − b) × a': for A to count as `own`, a' = own ÷ (1 − b).
    return std::min(255, int(std::lround(own * 255.0 / (255 - upperOpacity))));
}

void ChannelMixer::showOpacities()
{
    bool changed = false;
    for (const int channel : {1, 2}) {
        OutputWindow* window = at(channel).window;
        if (!window)
            continue;
        const int shown = channel == 1 ? lowerWindowOpacity() : m_engine.channel(2).layerOpacity;
        // Compared in 0..255 steps, so rounding in windowOpacity does not cause a set on every
        // call.
        if (qRound(window->windowOpacity() * 255) == shown)
            continue;
        window->setWindowOpacity(shown / 255.0);
        changed = true;
    }
    // One flush after all the changes.
    if (changed)
        flushWindowSystem();
}

bool ChannelMixer::dissolving(int channel) const
{
    return m_engine.mix().dissolving(channel);
}

void ChannelMixer::cut(int channel)
{
    // A click turned the button over before it came here: it shows what the channel is.
    const auto shown = qScopeGuard([this, channel] { showMix(channel); });
    m_engine.mix().cut(channel);
}

void ChannelMixer::dissolve(int channel)
{
    // A click turned the button over before it came here: it shows what the channel does.
    const auto shown = qScopeGuard([this, channel] { showMix(channel); });
    // Plays only when the engine started the dissolve, the box is ticked and a play callback was
    // given.
    if (m_engine.mix().dissolve(channel) && m_controls.automaticPlay->isChecked() && m_play)
        m_play();
}

void ChannelMixer::alphaChanged(int channel)
{
    // The flag belongs to the caller; while it is false, slider moves such as showMix's do not
    // reach the engine.
    if (!m_handlersArmed)
        return;
    // Slider 0 is opacity 255, slider 255 is opacity 0.
    m_engine.setOpacity(channel, 255 - at(channel).panel->alphaSlider()->value());
}

void ChannelMixer::volumeSliderChanged(int channel)
{
    if (!m_handlersArmed)
        return;
    m_engine.setVolume(channel, at(channel).panel->volume());
}

void ChannelMixer::stageApplied(bool layerA, bool layerB, bool restart)
{
    for (const int channel : {1, 2}) {
        if ((channel == 1 && !layerA) || (channel == 2 && !layerB))
            continue;
        const Channel& c = at(channel);
        // A restart sets the alpha slider's value to 255 and fills the video gauge without
        // checking whether the layer is seen.
        if (restart) {
            c.panel->alphaSlider()->setValue(255);
            c.mix.videoGauge->setValue(c.mix.videoGauge->maximum());
            continue;
        }
        const ChannelSnapshot& now = m_engine.channel(channel);
        // Gauges are only filled here, never emptied.
        if (now.layerOpacity > 0 && c.mix.mixVideo->isChecked())
            c.mix.videoGauge->setValue(c.mix.videoGauge->maximum());
        if (now.heardVolume > 0 && c.mix.mixAudio->isChecked())
            c.mix.audioGauge->setValue(c.mix.audioGauge->maximum());
    }
}
