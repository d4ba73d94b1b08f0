/*
 * Builds the console panel of one channel as a QGroupBox of named widgets, then keeps those
 * widgets in step with what the engine reports. The constructor takes the channel's row of object
 * names from channelNames. It builds the header, the info row, the black preview area with its
 * meters and the colour, alpha, speed and volume grid, then the position bar, the aspect row, the
 * switch grid and the transition row, and ends in the stopped look. Position reports drive the
 * countdown and the position bar, with FTrackChanging marking the program's own moves so they
 * cause no seek. An edit preview replaces the clip's pictures until a null picture ends it. The
 * event filter turns clicks on the countdown into a mode switch and clicks on the preview into
 * previewClicked.
 */
#include "channels/channel_panel.h"

#include "channels/position_bar.h"

#include "shared/bgr_colour.h"
#include "shared/media_time.h"
#include "ui/named_widgets.h"
#include "ui/sound_meter_bar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The object names of one channel's widgets: Player A's, then Player B's.
struct Names {
    // The fields are filled by position from each initializer in channelNames, so adding or moving
    // a field here means changing both rows in the same way.
    const char *title, *codec, *resolution, *aspect, *duration, *endStatus, *countdown, *startPoint,
        *preview, *black, *stopped, *saved, *position, *onAir;
    const char *brightness, *saturation, *hue, *brightnessValue, *saturationValue, *hueValue;
    const char *brightnessReset, *saturationReset, *hueReset, *resetAll;
    const char *meterLeft, *meterRight, *lamp, *volume, *volumeReadout, *volumeMax, *mute,
        *muteToggle;
    const char *speed, *speedReadout, *speedReset, *alpha, *alphaValue, *alphaReset;
    const char *layer, *transition, *transitionReadout;
    const char *previewOff, *previewOn, *flipOff, *flipOn, *filterOn, *filterOff, *deinterlace,
        *stepFrame, *saveClip;
    // Six names, used by index in the constructor's loop of six aspect buttons, in the same order
    // as aspectCaptions.
    const char* aspects[6];
};

// The constructor and both build methods index this by m_channel - 1, so a panel needs channel 1
// or 2.
const Names channelNames[2] = {
    {"titolo",
     "tipo",
     "ris",
     "aratio",
     "durata",
     "status",
     "CountDownA",
     "txtStartA",
     "splittedA",
     "blackA",
     "pausedA",
     "savedA",
     "TrackBarA",
     "ledA",
     "b",
     "s",
     "h",
     "bt",
     "st",
     "ht",
     "breset",
     "sReset",
     "hReset",
     "btnResetAllA",
     "aL",
     "aR",
     "led1A",
     "volA",
     "vo1",
     "btnVolumeMaxA",
     "btnMuteA",
     "btnMuteA1",
     "speedA",
     "txtSpeedA",
     "btnSpeedA",
     "AlphaTrack1",
     "tAlpha1",
     "SpeedButton36",
     "btnLayerA",
     "duratatransizioneA",
     "txtDurataTransizioneA",
     "previewAoff",
     "previewAon",
     "VerticalFlipOff",
     "verticalFlipOn",
     "btnFilterAon",
     "btnFilterAoff",
     "chkDeInterlaceA",
     "btnTrimModeA",
     "btnSaveClipA",
     {"btnOriginal", "btnFit", "btn43", "btn169", "btn185", "btn235"}},
    {"titoloB",
     "tipoB",
     "risB",
     "aratioB",
     "durataB",
     "statusB",
     "countdownB",
     "txtStartB",
     "SplittedB",
     "blackB",
     "pausedB",
     "savedB",
     "TrackBarB",
     "ledB",
     "bb",
     "ss",
     "hh",
     "bbt",
     "sst",
     "hht",
     "BBreset",
     "SSreset",
     "HHreset",
     "btnResetAllB",
     "bL",
     "bR",
     "led1B",
     "volB",
     "vo2",
     "btnVolumeMaxB",
     "btnMuteB",
     "btnMuteB1",
     "SpeedB",
     "txtSpeedB",
     "btnSpeedB",
     "AlphaTrack2",
     "tAlpha2",
     "btnResetAlpha",
     "btnLayerB",
     "DurataTransizioneB",
     "txtDurataTransizioneB",
     "previewBoff",
     "previewBon",
     "VerticalFlipBoff",
     "verticalFlipBon",
     "btnFilterBon",
     "btnFilterBoff",
     "chkDeinterlaceB",
     "btnTrimModeB",
     "btnSaveClipB",
     {"btnOriginalB", "btnFitB", "btn43B", "btn169B", "btn185B", "btn235B"}},
};

// Used for every bar of the colour grid (brightness, saturation, hue, alpha, speed, volume), so
// they all share the inverted look and the 110-pixel minimum height.
QSlider* verticalBar(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* bar = named<QSlider>(name, parent);
    bar->setOrientation(Qt::Vertical);
    bar->setRange(minimum, maximum);
    bar->setInvertedAppearance(true); // minimum at the top
    bar->setMinimumHeight(110);
    return bar;
}

// A narrow, centred number box with no step buttons; ColourBars moves a bar from one of these only
// while the box has focus.
QSpinBox* spinBox(const char* name, int minimum, int maximum, QWidget* parent)
{
    auto* box = named<QSpinBox>(name, parent);
    box->setRange(minimum, maximum);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedWidth(44);
    return box;
}

// A 0..100 level bar with no text; showMeters writes into the two made here, and resetInfo sets
// both back to 0.
QProgressBar* meter(const char* name, QWidget* parent)
{
    auto* bar = named<QProgressBar>(name, parent);
    bar->setOrientation(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setTextVisible(false);
    bar->setFixedWidth(10);
    return bar;
}

// Buttons of which exactly one is down; the first caption starts down unless told otherwise.
void exclusive(QWidget* parent, const QList<QPushButton*>& buttons, int down = 0)
{
    // The group's parent is the given widget, so it lives as long as that widget and is kept
    // nowhere else; QButtonGroup is exclusive by default.
    auto* group = new QButtonGroup(parent);
    for (QPushButton* member : buttons) {
        member->setCheckable(true);
        group->addButton(member);
    }
    // down must be a valid index into buttons; checking one button after grouping lets the group
    // uncheck the rest.
    buttons.at(down)->setChecked(true);
}

QFont scaled(QFont font, qreal factor, bool bold)
{
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}
} // namespace

ChannelPanel::ChannelPanel(int channel, QWidget* parent)
    : QGroupBox(channel == 1 ? QStringLiteral("PLAYER A") : QStringLiteral("PLAYER B"), parent)
    , m_channel(channel)
{
    // Every named widget below takes its object name from n, so Player A's and Player B's controls
    // are found under different names.
    const Names& n = channelNames[channel - 1];
    setObjectName(channel == 1 ? "panelA" : "panelB");

    m_title = namedLabel(n.title, "Add a clip", this);
    m_title->setFont(scaled(font(), 1.4, true));
    m_codec = namedLabel(n.codec, {}, this);
    m_resolution = namedLabel(n.resolution, {}, this);
    m_aspect = namedLabel(n.aspect, {}, this);
    m_duration = namedLabel(n.duration, "00:00:00.000", this);
    // The caption stays empty until setEndStatus; clicks go out through endStatusClicked.
    m_endStatus = namedButton(n.endStatus, {}, this);

    // The preview area: at least 256x144, and its grid stacks the picture and the state and SAVED
    // labels in the same cells.
    auto* black = named<QWidget>(n.black, this);
    black->setMinimumSize(256, 144);
    black->setStyleSheet("background: black;");
    m_preview = namedLabel(n.preview, {}, black);
    // Presses on the picture reach eventFilter, which emits previewClicked.
    m_preview->installEventFilter(this);
    m_preview->setAlignment(Qt::AlignCenter);
    // Scaled contents stretch each pixmap to the label's size, so a picture of any size fills the
    // area.
    m_preview->setScaledContents(true);
    m_stateLabel = namedLabel(n.stopped, "STOPPED", black);
    m_stateLabel->setStyleSheet("font-weight: bold;");
    m_saved = namedLabel(n.saved, "SAVED", black);
    m_saved->setStyleSheet("color: #30ff60; font-weight: bold;");
    // Hidden until showSaved, which shows it and starts the single-shot timer that hides it 2000
    // ms later; another showSaved in that time restarts the timer.
    m_saved->hide();
    m_savedShown = new QTimer(this);
    m_savedShown->setSingleShot(true);
    m_savedShown->setInterval(2000);
    connect(m_savedShown, &QTimer::timeout, m_saved, &QWidget::hide);
    auto* blackLayout = new QGridLayout(black);
    blackLayout->setContentsMargins(4, 4, 4, 4);
    // The picture spans both rows and both columns, and the two labels take corner cells of that
    // same span, so they sit over the picture rather than beside it.
    blackLayout->addWidget(m_preview, 0, 0, 2, 2);
    blackLayout->addWidget(m_stateLabel, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    blackLayout->addWidget(m_saved, 1, 1, Qt::AlignBottom | Qt::AlignRight);

    m_countdown = namedLabel(n.countdown, {}, this);
    m_countdown->setFont(scaled(font(), 2.4, true));
    m_countdown->setAlignment(Qt::AlignCenter);
    // Presses on the countdown switch m_countdownMode in eventFilter.
    m_countdown->installEventFilter(this);
    m_startPoint = namedLabel(n.startPoint, "-", this);

    m_position = named<PositionBar>(n.position, this);
    // The signal carries the channel number, so one receiver can serve both panels.
    connect(m_endStatus, &QPushButton::clicked, this, [this] { emit endStatusClicked(m_channel); });
    m_stateLamp = namedLabel(n.onAir, QStringLiteral("●"), this);
    m_prelisten = namedButton(channel == 1 ? "btnPflA" : "btnPflB", QStringLiteral("PFL"), this);
    m_prelisten->setCheckable(true);
    m_prelisten->setFixedHeight(20); // no taller than the row it sits in
    m_prelisten->setToolTip(QStringLiteral("Pre-listen: this channel's sound also to the "
                                           "pre-listen device (\"Options\" - \"Sound Outputs\")"));
    connect(m_prelisten, &QPushButton::clicked, this,
            [this](bool on) { emit prelistenClicked(m_channel, on); });
    m_soundMeter = named<SoundMeterBar>(channel == 1 ? "soundMeterA" : "soundMeterB", this);

    m_meterLeft = meter(n.meterLeft, this);
    m_meterRight = meter(n.meterRight, this);
    m_lamp = namedLabel(n.lamp, QStringLiteral("●"), this);
    m_lamp->setStyleSheet("color: #ff3030;");
    QSizePolicy lampPolicy = m_lamp->sizePolicy();
    lampPolicy.setRetainSizeWhenHidden(true); // the panel does not jump when it goes out
    m_lamp->setSizePolicy(lampPolicy);

    // resetInfo reads this button's checked state to decide whether the lamp shows.
    m_layer = namedButton(n.layer, channel == 1 ? "A" : "B", this, true);
    m_layer->setMinimumSize(48, 40);
    m_layer->setFont(scaled(font(), 1.4, true));

    QList<QPushButton*> aspectButtons;
    const QStringList aspectCaptions = {"Original", "Fit", "4:3", "16:9", "1.85:1", "2.35:1"};
    auto* aspectRow = new QHBoxLayout;
    // Button i takes n.aspects[i] and aspectCaptions[i]; aspectButtons() hands them out in this
    // same order.
    for (int i = 0; i < 6; ++i) {
        aspectButtons.append(namedButton(n.aspects[i], aspectCaptions.at(i), this, true));
        aspectRow->addWidget(aspectButtons.last());
    }
    // Original (index 0) starts down, and from then on the group keeps exactly one down.
    exclusive(this, aspectButtons);
    m_aspects = aspectButtons;

    m_transition = named<QScrollBar>(n.transition, this);
    m_transition->setOrientation(Qt::Horizontal);
    m_transition->setRange(0, 60);
    m_transitionReadout = namedLabel(n.transitionReadout, "0s", this);
    // The readout is half the position, with one decimal: the 0..60 range covers 0 to 30 s in half
    // steps, so position 7 shows "3.5s"; until the first change it keeps "0s".
    connect(m_transition, &QScrollBar::valueChanged, this, [this](int position) {
        m_transitionReadout->setText(QString::number(position / 2.0, 'f', 1) + "s");
    });

    auto* header = new QHBoxLayout;
    header->addWidget(m_lamp);
    header->addWidget(m_layer);
    header->addWidget(m_title, 1);
    header->addWidget(m_stateLamp);
    header->addWidget(m_countdown);

    auto* info = new QGridLayout;
    info->addWidget(m_codec, 0, 0);
    info->addWidget(m_resolution, 0, 1);
    info->addWidget(m_aspect, 0, 2);
    info->addWidget(m_duration, 0, 3);
    info->addWidget(m_endStatus, 0, 4);

    auto* picture = new QHBoxLayout;
    picture->addWidget(black, 1);
    picture->addWidget(m_meterLeft);
    picture->addWidget(m_meterRight);
    // buildColourControls creates the colour, alpha, speed and volume members, so nothing may read
    // them before this call.
    picture->addWidget(buildColourControls());

    auto* transition = new QHBoxLayout;
    transition->addWidget(new QLabel(channel == 1 ? "START POINT A:" : "START POINT B:", this));
    transition->addWidget(m_startPoint);
    transition->addSpacing(12);
    transition->addWidget(new QLabel("TRANSITION", this));
    transition->addWidget(m_transition, 1);
    transition->addWidget(m_transitionReadout);
    transition->addWidget(m_prelisten);
    transition->addWidget(m_soundMeter);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(info);
    // Only the picture row stretches, so any extra height goes to the preview.
    layout->addLayout(picture, 1);
    layout->addWidget(m_position);
    layout->addLayout(aspectRow);
    // buildSwitches creates the preview, flip, filter, deinterlace, step, save, reset and mute
    // members.
    layout->addWidget(buildSwitches());
    layout->addLayout(transition);
    // This runs last because it styles m_stateLabel, m_stateLamp and m_lamp, which replaces the
    // red style given to m_lamp above.
    showState(ChannelPlay::Stopped); // an empty channel looks stopped
}

QWidget* ChannelPanel::buildColourControls()
{
    const Names& n = channelNames[m_channel - 1];
    auto* controls = new QWidget(this);
    using namespace colour_scale;
    // Colour bar ranges come from colour_scale by index 0, 1, 2 (brightness, saturation, hue);
    // ColourBars converts between these positions and the numbers.
    m_brightness = verticalBar(n.brightness, Minimum[0], Maximum[0], controls);
    m_saturation = verticalBar(n.saturation, Minimum[1], Maximum[1], controls);
    m_hue = verticalBar(n.hue, Minimum[2], Maximum[2], controls);
    // The number boxes hold the shown values (-100..100, 0..100, -100..100), not bar positions.
    m_brightnessValue = spinBox(n.brightnessValue, -100, 100, controls);
    m_saturationValue = spinBox(n.saturationValue, 0, 100, controls);
    m_hueValue = spinBox(n.hueValue, -100, 100, controls);
    m_brightnessReset = namedButton(n.brightnessReset, "B", controls);
    m_saturationReset = namedButton(n.saturationReset, "S", controls);
    m_hueReset = namedButton(n.hueReset, "H", controls);
    m_alpha = verticalBar(n.alpha, 0, 255, controls);
    m_alphaValue = spinBox(n.alphaValue, 0, 255, controls);
    m_alphaValue->setValue(255);
    m_speed = verticalBar(n.speed, -100, 100, controls);
    m_speedReadout = namedLabel(n.speedReadout, "0", controls);
    m_speedReadout->setAlignment(Qt::AlignCenter);
    m_alphaReset = namedButton(n.alphaReset, "R", controls);
    m_speedReset = namedButton(n.speedReset, "RESET SPEED", controls);
    // volume() reports maximum minus value, so a bar value of 30 reads as volume 70.
    m_volume = verticalBar(n.volume, 0, 100, controls);
    m_volumeReadout = namedLabel(n.volumeReadout, {}, controls);
    m_volumeReadout->setAlignment(Qt::AlignCenter);
    // The volume-max and mute icons end up in the same grid cell; showVolumeIcons keeps only one
    // of them visible.
    m_volumeMax = named<QPushButton>(n.volumeMax, controls);
    m_volumeMax->setIcon(style()->standardIcon(QStyle::SP_MediaVolume));
    m_mute = named<QPushButton>(n.mute, controls);
    m_mute->setIcon(style()->standardIcon(QStyle::SP_MediaVolumeMuted));

    // value is a plain QWidget so that both spin boxes and the speed and volume labels fit in the
    // same column.
    struct Column {
        QString caption;
        QSlider* bar;
        QWidget* value;
        QPushButton* reset;
    };
    // The list order sets the grid column: B 0, S 1, H 2, ALPHA 3, SPEED 4, VOL 5.
    const QList<Column> columns = {
        {"B", m_brightness, m_brightnessValue, m_brightnessReset},
        {"S", m_saturation, m_saturationValue, m_saturationReset},
        {"H", m_hue, m_hueValue, m_hueReset},
        {"ALPHA", m_alpha, m_alphaValue, m_alphaReset},
        {"SPEED", m_speed, m_speedReadout, m_speedReset},
        {"VOL", m_volume, m_volumeReadout, m_volumeMax},
    };
    auto* grid = new QGridLayout(controls);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < columns.size(); ++i) {
        const Column& column = columns.at(i);
        grid->addWidget(new QLabel(column.caption, controls), 0, i, Qt::AlignHCenter);
        grid->addWidget(column.bar, 1, i, Qt::AlignHCenter);
        grid->addWidget(column.value, 2, i, Qt::AlignHCenter);
        // Only SPEED's longer "RESET SPEED" caption gets 90 pixels; the others are capped at 44,
        // the width of the spin boxes.
        column.reset->setMaximumWidth(column.caption == "SPEED" ? 90 : 44);
        grid->addWidget(column.reset, 3, i, Qt::AlignHCenter);
    }
    // Column 5 is VOL, so m_mute shares the cell of m_volumeMax.
    grid->addWidget(m_mute, 3, int(columns.size()) - 1, Qt::AlignHCenter);
    return controls;
}

QWidget* ChannelPanel::buildSwitches()
{
    const Names& n = channelNames[m_channel - 1];
    auto* switches = new QWidget(this);
    m_previewOff = namedButton(n.previewOff, "PREVIEW OFF", switches, true);
    m_previewOn = namedButton(n.previewOn, "ON", switches, true);
    // Preview starts ON (index 1); flip and filter start with their first button down, that is
    // flip OFF and filter ON.
    exclusive(switches, {m_previewOff, m_previewOn}, 1);
    m_flipOff = namedButton(n.flipOff, "VERTICAL FLIP OFF", switches, true);
    m_flipOn = namedButton(n.flipOn, "ON", switches, true);
    exclusive(switches, {m_flipOff, m_flipOn}, 0);
    m_filterOn = namedButton(n.filterOn, "FILTER ON", switches, true);
    // filterOff is kept only as a local: the filter state is read through m_filterOn, and the
    // group keeps the two opposite.
    auto* filterOff = namedButton(n.filterOff, "OFF", switches, true);
    exclusive(switches, {m_filterOn, filterOff}, 0);
    m_deinterlace = namedButton(n.deinterlace, "DEINTERLACE", switches, true);
    m_muteToggle = namedButton(n.muteToggle, "MUTE", switches, true);

    auto* layout = new QGridLayout(switches);
    layout->setContentsMargins(0, 0, 0, 0);
    const QList<QPushButton*> row1 = {m_previewOff, m_previewOn, m_flipOff,
                                      m_flipOn,     m_filterOn,  filterOff};
    for (int i = 0; i < row1.size(); ++i)
        layout->addWidget(row1.at(i), 0, i);
    m_resetAll = namedButton(n.resetAll, "RESET ALL", switches);
    // The assignments inside the list create m_stepFrame and m_saveClip while the list is built.
    const QList<QPushButton*> row2 = {
        m_deinterlace, m_stepFrame = namedButton(n.stepFrame, "STEP FRAME", switches),
        m_saveClip = namedButton(n.saveClip, "SAVE TO CLIP", switches), m_resetAll, m_muteToggle};
    for (int i = 0; i < row2.size(); ++i)
        layout->addWidget(row2.at(i), 1, i == 0 ? 0 : i + 1, 1, i == 0 ? 2 : 1);
    return switches;
}

void ChannelPanel::resetInfo()
{
    // A zero countdown in red; the next showCountdown replaces that style.
    m_countdown->setText("00:00:00.000");
    m_countdown->setStyleSheet("color: red;");
    m_startPoint->setText("-");
    m_codec->clear();
    m_resolution->clear();
    m_aspect->clear();
    m_duration->clear();
    m_preview->clear();
    m_meterLeft->setValue(0);
    m_meterRight->setValue(0);
    // The selection lamp follows the layer button's current state.
    setSelected(m_layer->isChecked());
}

void ChannelPanel::setSelected(bool selected)
{
    m_lamp->setVisible(selected);
}

void ChannelPanel::showTitle(const QString& title)
{
    m_title->setText(title);
}

void ChannelPanel::showFormat(const QString& format)
{
    m_codec->setText(format);
}

void ChannelPanel::showAspect(const QString& aspect)
{
    m_aspect->setText(aspect);
}

void ChannelPanel::showResolution(int width, int height)
{
    // For example 1920 and 1080 give "1920x1080".
    m_resolution->setText(QStringLiteral("%1x%2").arg(width).arg(height));
}

void ChannelPanel::showDuration(qint64 microseconds)
{
    m_duration->setText(formatMediaTime(microseconds));
}

void ChannelPanel::showStartPoint(qint64 microseconds)
{
    m_startPoint->setText(formatMediaTime(microseconds));
}

void ChannelPanel::setEndStatus(const QString& status)
{
    m_endStatus->setText(status);
}

void ChannelPanel::showCountdown(qint64 pts, qint64 duration)
{
    const qint64 remaining = duration - pts;
    QString colour = "#ffffff";
    // In elapsed mode (2) the colours apply even without a length; there, with duration 0,
    // remaining is -pts, so it is under both thresholds and the second colour wins.
    if (m_countdownMode == 2 || duration > 0) {
        // The thresholds are checked in order, so the smaller one overrides: remaining 20000000
        // gets the first colour and 5000000 the second, while 35000000 stays white.
        if (remaining < 30000000)
            colour = bgrColour(0x4280FF).name();
        if (remaining < 10000000)
            colour = bgrColour(0xFF).name();
    }
    // Remaining time shows only in mode 1 with a known length; pts 40000000 of 60000000 then shows
    // 20000000 formatted, and in any other case pts itself shows.
    const bool showRemaining = m_countdownMode == 1 && duration > 0;
    // Only when it changes: a style sheet set again restyles the label and lays the window
    // out again, at each position report of both channels.
    const QString sheet = "color: " + colour + ";";
    if (m_countdown->styleSheet() != sheet)
        m_countdown->setStyleSheet(sheet);
    m_countdown->setText(formatMediaTime(showRemaining ? remaining : pts));
}

void ChannelPanel::showPosition(qint64 pts, qint64 duration)
{
    // Reports at or below 1000 leave the countdown as it was, such as the red zero set by
    // resetInfo.
    if (pts > 1000)
        showCountdown(pts, duration);
    // Without a position and a length there is nothing to scale the bar by.
    if (pts < 0 || duration <= 0)
        return;
    // The multiplication is done in 64 bits before dividing: a maximum of 400 with pts 15000000 of
    // 60000000 gives 100.
    const int at = int(qint64(m_position->maximum()) * pts / duration);
    // The selection end follows playback even while the operator drags the thumb.
    m_position->setSelectionEnd(at);
    // Dragging counts when the slider is held down, or when it has focus while the left mouse
    // button is down.
    const bool dragging =
        m_position->isSliderDown() ||
        (m_position->hasFocus() && (QGuiApplication::mouseButtons() & Qt::LeftButton));
    // An already set flag also skips the move, for example during preparePositionBar.
    if (FTrackChanging || dragging)
        return;
    // The flag is lowered straight after setValue, so the operator's next move is seen as their
    // own.
    FTrackChanging = true;
    m_position->setValue(at);
    FTrackChanging = false;
}

void ChannelPanel::preparePositionBar(qint64 startPoint, qint64 duration, bool thumb)
{
    FTrackChanging = true;
    // One step per pixel; the max keeps the range above zero before the bar has a width.
    m_position->setRange(0, std::max(1, m_position->width()));
    m_position->setSingleStep(1);
    m_position->setSelectionEnd(0);
    // With thumb false the bar is disabled, so the operator cannot seek with it.
    m_position->setEnabled(thumb);
    // A clip without a stored length keeps the thumb at the start.
    m_position->setValue(duration > 0 ? int(m_position->maximum() * startPoint / duration) : 0);
    // The selection starts where the thumb does, for example at 100 for a start point at a quarter
    // of a 400-pixel bar.
    m_position->setSelectionEnd(m_position->value());
    FTrackChanging = false;
}

void ChannelPanel::showState(ChannelPlay play)
{
    struct Look {
        unsigned label;
        unsigned lamp;
    };
    // look stays zeroed for any value the switch does not list.
    Look look{};
    switch (play) {
    case ChannelPlay::Playing:
        look = {0x00FFFF, 0x008000};
        break;
    case ChannelPlay::Paused:
    case ChannelPlay::Ended: // the last picture held
        look = {0xFFFF00, 0xFF0000};
        break;
    case ChannelPlay::Stopped:
        look = {0x4080FF, 0x0000FF};
        break;
    }
    m_stateLabel->setText(channelPlayWord(play));
    m_stateLabel->setStyleSheet(
        QStringLiteral("font-weight: bold; color: %1;").arg(bgrColour(look.label).name()));
    const QString lamp = QStringLiteral("color: %1;").arg(bgrColour(look.lamp).name());
    m_stateLamp->setStyleSheet(lamp);
    // m_lamp takes the same colour as the state lamp, while its visibility stays with setSelected.
    m_lamp->setStyleSheet(lamp);
}

bool ChannelPanel::previewOn() const
{
    return m_previewOn->isChecked();
}

QSize ChannelPanel::previewSize() const
{
    return m_preview->size();
}

void ChannelPanel::showPreview(const QImage& picture)
{
    // Null pictures are ignored, so the last picture stays; while an edit preview is up, the
    // clip's pictures are dropped.
    if (!picture.isNull() && !m_editPreview)
        m_preview->setPixmap(QPixmap::fromImage(picture));
}

void ChannelPanel::showEditPreview(const QImage& picture)
{
    // m_editPreview is true exactly while a non-null editor picture is shown, and it gates
    // showPreview.
    m_editPreview = !picture.isNull();
    if (m_editPreview)
        m_preview->setPixmap(QPixmap::fromImage(picture));
    else
        m_preview->clear(); // the next picture of the clip shows there again
}

void ChannelPanel::clearPreview()
{
    m_preview->clear();
}

void ChannelPanel::showSaved()
{
    m_saved->show();
    m_savedShown->start();
}

int ChannelPanel::volume() const
{
    // The bar is inverted, so a value of 0 gives 100 and the maximum gives 0.
    return m_volume->maximum() - m_volume->value();
}

void ChannelPanel::showVolume(int volume)
{
    if (volume == m_volumeShown) // the mix shows it at each of its steps
        return;
    // m_volumeShown starts at -1, so the first call with any real volume writes the readout.
    m_volumeShown = volume;
    m_volumeReadout->setText(QString::number(volume) + "%");
}

void ChannelPanel::showVolumeIcons(bool audible)
{
    m_volumeMax->setVisible(audible);
    m_mute->setVisible(!audible);
}

void ChannelPanel::setVerticalFlip(bool on)
{
    (on ? m_flipOn : m_flipOff)->setChecked(true);
}

bool ChannelPanel::verticalFlipOn() const
{
    return m_flipOn->isChecked();
}

void ChannelPanel::showMeters(int left, int right)
{
    m_meterLeft->setValue(left);
    m_meterRight->setValue(right);
}

void ChannelPanel::showSound(const ChannelSnapshot& channel)
{
    m_soundMeter->showReading(channel.level, channel.peak, channel.clipped, channel.loudness);
    // setChecked emits no clicked, so mirroring the engine's state does not send prelistenClicked
    // back.
    m_prelisten->setChecked(channel.prelistening);
    if (m_prelistenLit != channel.prelistening) { // lit while heard in the headphones
        m_prelistenLit = channel.prelistening;
        m_prelisten->setStyleSheet(
            m_prelistenLit ? QStringLiteral("background: #e0a020; color: black;") : QString());
    }
}

void ChannelPanel::setPreview(bool on)
{
    (on ? m_previewOn : m_previewOff)->setChecked(true);
}

ColourBars::Controls ChannelPanel::colourControls() const
{
    // The order matches ColourBars::Controls: bars, numbers and resets, each as brightness,
    // saturation, hue, then RESET ALL.
    return {{m_brightness, m_saturation, m_hue},
            {m_brightnessValue, m_saturationValue, m_hueValue},
            {m_brightnessReset, m_saturationReset, m_hueReset},
            m_resetAll};
}

bool ChannelPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_countdown && event->type() == QEvent::MouseButtonPress) {
        // The next position report sets the colour again.
        m_countdownMode = m_countdownMode == 1 ? 2 : 1;
        // A colour for the new mode that holds until showCountdown sets its own.
        m_countdown->setStyleSheet(m_countdownMode == 2 ? "color: #008000;" : "color: #ffffff;");
    }
    if (watched == m_preview && event->type() == QEvent::MouseButtonPress)
        emit previewClicked(m_channel);
    // Events are passed on and never consumed, so the labels still receive their presses.
    return QGroupBox::eventFilter(watched, event);
}
