/*
 * Builds a tabbed panel of sliders, spin boxes and buttons that shows one playback channel's
 * filter settings and writes edits back into that channel's stored settings. The constructor
 * builds the four pages, then connects each group's handlers, then loads the selected channel
 * through showChannel. Each bar and its number drive each other through inverted values, so a
 * handler on either side settles once the other reports no change. Some edits go live to the
 * running filters through send, and the ACTIVE, APPLY and RESET buttons hand settings to the
 * channels object to rebuild the filters. While editing a crop or perspective, a 100 ms timer
 * redraws the channel's preview, and publishMarks hands both channels' marks to their picture
 * hooks.
 */
#include "channels/filter_panel.h"

#include "channels/channel_panel.h"
#include "channels/playback_channels.h"
#include "engine/video_filter_text.h"
#include "media/ff_player.h"
#include "ui/named_widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {
using S = ClipSettings;
// In the same order as m_cropAxes (left, top, right, bottom), so index i of the axes writes member
// i.
constexpr int S::*CropMembers[4] = {&S::FCropX, &S::FCropY, &S::FCropW, &S::FCropH};
// Indexed like m_corners: corner c's x at 2c and y at 2c+1.
constexpr int S::*CornerMembers[8] = {&S::Fx0, &S::Fy0, &S::Fx1, &S::Fy1,
                                      &S::Fx2, &S::Fy2, &S::Fx3, &S::Fy3};
// Indexed like m_balance, row * 3 + colour: shadows, then midtones, then highlights, each with
// red, green and blue.
constexpr double S::*BalanceMembers[9] = {&S::Frs, &S::Fgs, &S::Fbs, &S::Frm, &S::Fgm,
                                          &S::Fbm, &S::Frh, &S::Fgh, &S::Fbh};
// The rotation number's range is 0 to MaxDegrees, and the bar's position is MaxDegrees minus that
// number.
constexpr int MaxDegrees = 720;

// Rounds to the nearest whole degree; for example π/4 radians gives 45 and 0.01 radians gives 1.
int degrees(double radians)
{
    return int(std::lround(radians * 180 / M_PI));
}
} // namespace

// Joins each non-blank trimmed line behind a comma; for example "hflip\n\n  eq=1 \n" gives
// ",hflip,eq=1", and an empty or all-blank memo gives an empty text.
QString scriptFilterText(const QString& memo)
{
    QString text;
    for (const QString& line : memo.split('\n'))
        if (!line.trimmed().isEmpty())
            text += ',' + line.trimmed();
    return text;
}

// For example ",hflip,eq=1" gives "hflip\neq=1", and an empty text gives an empty memo.
QString scriptMemoText(const QString& filters)
{
    if (filters.isEmpty())
        return {};
    // The panel writes a "," before every line; a text stored without one keeps its start.
    const QString pieces = filters.startsWith(',') ? filters.mid(1) : filters;
    return pieces.split(',').join('\n');
}

// Leaves the ACTIVE button alone, so a switched-off group can still be switched back on.
void FilterPanel::Group::enable(bool on) const
{
    // Turns every bar and number of the group on or off.
    for (QWidget* control : controls)
        control->setEnabled(on);
    // Skips the buttons that makeButtons left null because the group has none of that kind.
    for (QPushButton* button : {edit, reset, apply})
        if (button)
            button->setEnabled(on);
}

// Everything is built before any wiring, because the wire functions connect to widgets the build
// functions create.
FilterPanel::FilterPanel(PlaybackChannels& channels, QWidget* parent)
    : QWidget(parent)
    , m_channels(channels)
{
    setObjectName("filtri");
    setWindowTitle("  Filter");
    auto* pages = new QTabWidget(this);
    pages->setObjectName("pcFiltri");
    pages->addTab(buildGeometry(), "Geometry");
    pages->addTab(buildColors(), "Colors");
    pages->addTab(buildAdvanced(), "Advanced");
    pages->addTab(buildScript(), "Script");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pages);
    wireCrop();
    wirePerspective();
    wireRotation();
    wireColourBalance();
    wireBlur();
    wireScript();
    // Runs last, after every handler is connected, so loading goes through the same handlers that
    // m_loading and the settings copy in showChannel guard against.
    showChannel(m_channels.state().selectedChannel);
}

namespace {
// A vertical bar over its number, with a caption above.
QWidget* axisColumn(const QString& caption, QSlider* bar, QSpinBox* number, QWidget* parent)
{
    auto* column = new QWidget(parent);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(2, 0, 2, 0);
    auto* label = new QLabel(caption, column);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    // Stretch 1 lets the bar take the column's spare height, while the caption and number keep
    // their size.
    layout->addWidget(bar, 1, Qt::AlignHCenter);
    layout->addWidget(number);
    return column;
}
} // namespace

// Both widgets get the same range; the crop and corner axes are made with 0..0 and get their real
// maximum from showChannel.
FilterPanel::Axis FilterPanel::makeAxis(QWidget* parent, const char* barName,
                                        const char* numberName, int lowest, int highest)
{
    auto* bar = named<QSlider>(barName, parent);
    bar->setOrientation(Qt::Vertical);
    bar->setInvertedAppearance(true); // the lowest position at the top
    bar->setRange(lowest, highest);
    bar->setMinimumHeight(90);
    auto* number = named<QSpinBox>(numberName, parent);
    number->setRange(lowest, highest);
    // The bar above steps it: without arrows, thirteen numbers of a 4096-pixel picture fit
    // beside each other on the console.
    number->setButtonSymbols(QAbstractSpinBox::NoButtons);
    number->setAlignment(Qt::AlignCenter);
    return {bar, number};
}

QHBoxLayout* FilterPanel::makeButtons(Group& group, QWidget* parent, const char* active,
                                      const char* edit, const char* reset, const char* apply)
{
    // ACTIVE is always created; EDIT, RESET and APPLY only when a name is given for them.
    group.active = namedButton(active, "ACTIVE", parent, true);
    if (edit)
        group.edit = namedButton(edit, "EDIT", parent, true);
    if (reset)
        group.reset = namedButton(reset, "RESET", parent);
    if (apply)
        group.apply = namedButton(apply, "APPLY", parent);
    auto* row = new QHBoxLayout;
    // Lays out the buttons in a fixed order (ACTIVE, EDIT, RESET, APPLY) and skips any that were
    // not created.
    for (QPushButton* button : {group.active, group.edit, group.reset, group.apply})
        if (button)
            row->addWidget(button);
    return row;
}

QWidget* FilterPanel::buildGeometry()
{
    auto* page = new QWidget;
    auto* crop = new QGroupBox("Crop", page);
    auto* cropLayout = new QVBoxLayout(crop);
    cropLayout->addLayout(
        makeButtons(m_crop, page, "btnCrop", "btnBox", "btnCropReset", "btnCropApply"));
    auto* cropAxes = new QHBoxLayout;
    // Each row holds the bar name, the number name and the caption for one edge, in the order of
    // CropMembers.
    const char* cropNames[4][3] = {{"cxt", "cx", "Left"},
                                   {"cyt", "cy", "Top"},
                                   {"cwt", "cw", "Right"},
                                   {"cht", "ch", "Bottom"}};
    for (int i = 0; i < 4; ++i) {
        // A 0..0 range until showChannel sets the width or height of the loaded picture as the
        // maximum.
        m_cropAxes[i] = makeAxis(page, cropNames[i][0], cropNames[i][1], 0, 0);
        cropAxes->addWidget(
            axisColumn(cropNames[i][2], m_cropAxes[i].bar, m_cropAxes[i].number, crop));
        m_crop.controls << m_cropAxes[i].bar << m_cropAxes[i].number;
    }
    cropLayout->addLayout(cropAxes);

    auto* perspective = new QGroupBox("Perspective", page);
    auto* perspectiveLayout = new QVBoxLayout(perspective);
    perspectiveLayout->addLayout(makeButtons(m_perspective, page, "btnPerspective",
                                             "btnPerspectivePreview", "btnPerspectiveReset",
                                             "btnPerspectiveApply"));
    // Each corner's caption stands over its two axes, x and y.
    auto* cornerAxes = new QHBoxLayout;
    const char* cornerCaptions[4] = {"Top L", "Top R", "Bottom L", "Bottom R"};
    for (int corner = 0; corner < 4; ++corner) {
        auto* pair = new QVBoxLayout;
        auto* caption = new QLabel(cornerCaptions[corner], perspective);
        caption->setAlignment(Qt::AlignCenter);
        pair->addWidget(caption);
        auto* axes = new QHBoxLayout;
        for (const char* axis : {"x", "y"}) {
            // Puts x at even and y at odd indices; for example corner 2's y axis lands at 5, with
            // bar "y2" and number "ty2".
            const int i = corner * 2 + (axis[0] == 'y');
            const QByteArray bar = axis + QByteArray::number(corner);
            const QByteArray number = "t" + bar;
            m_corners[i] = makeAxis(page, bar.constData(), number.constData(), 0, 0);
            axes->addWidget(axisColumn(axis, m_corners[i].bar, m_corners[i].number, perspective));
            m_perspective.controls << m_corners[i].bar << m_corners[i].number;
        }
        pair->addLayout(axes, 1);
        cornerAxes->addLayout(pair);
    }
    perspectiveLayout->addLayout(cornerAxes);

    auto* standard = new QGroupBox("Standard rotation", page);
    auto* standardRow = new QHBoxLayout(standard);
    m_standardRotation = new QButtonGroup(this);
    // The ids are 4, 1, 2 and 3, so no button has id 0 and a stored rotation of 0 leaves every
    // button unpressed.
    const std::tuple<const char*, const char*, int> turns[4] = {{"btnRuota0", "0", 4},
                                                                {"btnRuota1", "90°", 1},
                                                                {"btnRuota2", "-90°", 2},
                                                                {"btnRuota3", "90° flip", 3}};
    for (const auto& [name, caption, tag] : turns) {
        QPushButton* button = namedButton(name, QString::fromUtf8(caption), standard, true);
        m_standardRotation->addButton(button, tag);
        standardRow->addWidget(button);
    }

    auto* rotation = new QGroupBox("Rotation", page);
    auto* rotationLayout = new QVBoxLayout(rotation);
    QHBoxLayout* rotationButtons =
        makeButtons(m_rotation, page, "btnRotation", nullptr, "btnRotationReset", nullptr);
    rotationButtons->setDirection(QBoxLayout::TopToBottom); // a narrow column beside the others
    rotationLayout->addLayout(rotationButtons);
    // The number runs 0..720; with the bar at its top position 720, the number stands for 0.
    m_angle = makeAxis(page, "changeRotation", "rotateValue", 0, MaxDegrees);
    m_angle.bar->setValue(MaxDegrees);
    // The filter turns the picture by the angle times π every second: the number is a speed.
    rotationLayout->addWidget(
        axisColumn(QStringLiteral("Speed\n×π °/s"), m_angle.bar, m_angle.number, rotation));
    m_angle.number->setToolTip(
        QStringLiteral("Turning speed: the picture turns this many times π degrees a second "
                       "(45 turns about 141° a second)."));
    m_rotation.controls << m_angle.bar << m_angle.number;

    // Drives showEditView while an EDIT is pressed; followEditing starts and stops it.
    m_editRefresh = new QTimer(this);
    m_editRefresh->setInterval(100);
    connect(m_editRefresh, &QTimer::timeout, this, &FilterPanel::showEditView);

    auto* layout = new QGridLayout(page);
    layout->addWidget(crop, 0, 0);
    layout->addWidget(perspective, 0, 1);
    layout->addWidget(rotation, 0, 2);
    layout->addWidget(standard, 1, 0, 1, 3);
    return page;
}

QWidget* FilterPanel::buildColors()
{
    auto* page = new QWidget;
    auto* colour = new QGroupBox("Color balance", page);
    auto* layout = new QVBoxLayout(colour);
    layout->addLayout(
        makeButtons(m_colour, colour, "btnColor", nullptr, "btnColorReset", "btnColorApply"));
    // Shadows, midtones and highlights side by side, each with its R, G, B and the colour.
    auto* ranges = new QHBoxLayout;
    const char* rows[3][2] = {{"s", "Shadows"}, {"m", "Midtones"}, {"h", "Highlights"}};
    const char* swatchNames[3] = {"shadowfill", "midtonefill", "highlightfill"};
    for (int row = 0; row < 3; ++row) {
        auto* range = new QGroupBox(rows[row][1], colour);
        auto* axes = new QHBoxLayout(range);
        for (int i = 0; i < 3; ++i) {
            // Bar names join the colour letter and the row letter; for example midtones green is
            // "gm" with number "gmt", stored at index 1 * 3 + 1 = 4.
            const QByteArray bar = QByteArray("rgb").mid(i, 1) + rows[row][0];
            const Axis axis = makeAxis(colour, bar.constData(), (bar + "t").constData(), -100, 100);
            m_balance[row * 3 + i] = axis;
            axes->addWidget(axisColumn(QString(QChar("RGB"[i])), axis.bar, axis.number, range));
            m_colour.controls << axis.bar << axis.number;
        }
        m_swatches[row] = namedLabel(swatchNames[row], {}, range);
        m_swatches[row]->setFixedSize(40, 40);
        axes->addWidget(m_swatches[row], 0, Qt::AlignVCenter);
        ranges->addWidget(range);
    }
    layout->addLayout(ranges, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(colour);
    return page;
}

QWidget* FilterPanel::buildAdvanced()
{
    auto* page = new QWidget;
    auto* blur = new QGroupBox("Blur", page);
    auto* layout = new QVBoxLayout(blur);
    layout->addLayout(
        makeButtons(m_blur, blur, "btnBlur", nullptr, "btnBlurReset", "btnBlurApply"));
    auto* axes = new QHBoxLayout;
    const std::tuple<Axis*, const char*, const char*, const char*> blurs[2] = {
        {&m_chroma, "ChromaBlur", "c1", "Power"}, {&m_luma, "LumaBlur", "l1", "Radius"}};
    for (const auto& [axis, barName, numberName, caption] : blurs) {
        *axis = makeAxis(blur, barName, numberName, 0, 100);
        axis->bar->setValue(100);
        axes->addWidget(axisColumn(caption, axis->bar, axis->number, blur));
        m_blur.controls << axis->bar << axis->number;
    }
    layout->addLayout(axes);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(blur);
    pageLayout->addStretch();
    return page;
}

QWidget* FilterPanel::buildScript()
{
    auto* page = new QWidget;
    m_script = named<QPlainTextEdit>("mFiltro", page);
    m_script->setPlaceholderText("one FFmpeg filter per line");
    m_scriptClear = namedButton("btnScriptClear", "CLEAR", page);
    m_scriptApply = namedButton("btnScriptApply", "APPLY", page);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_scriptClear);
    buttons->addWidget(m_scriptApply);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_script);
    layout->addLayout(buttons);
    return page;
}

ClipSettings& FilterPanel::settings()
{
    // A reference into the shared state, so a write through it changes the stored settings at
    // once. It follows m_channel, which showChannel sets.
    return m_channels.state().clipSettings[m_channel];
}

TFFPlayer* FilterPanel::player() const
{
    return m_channels.ThePlayer(m_channel);
}

// During showChannel, the bars and numbers are set one by one, and m_loading keeps those moves
// from reaching the player.
void FilterPanel::send(const char* target, const char* command, const QString& argument)
{
    // A filter that is not in the running graph refuses unheard.
    if (!m_loading)
        player()->SendVideoFilterCommand(QString::fromLatin1(target), QString::fromLatin1(command),
                                         argument, 0);
}

// By the time clicked fires, the button has already toggled. So when the handlers are not armed,
// flipping it again restores the state it had before the click.
bool FilterPanel::activeMayAct(QAbstractButton* active)
{
    // Without the player libraries, the group is shown off whatever was clicked.
    if (!TFFPlayer::AVLibLoaded()) {
        active->setChecked(false);
        return false;
    }
    if (!m_channels.state().handlersArmed) {
        active->setChecked(!active->isChecked());
        return false;
    }
    return true;
}

// Passes the panel's channel along, so every apply in this panel goes to the channel on show.
bool FilterPanel::applySettings(const ClipSettings& wanted, bool armedOff)
{
    return m_channels.applyFilterSettings(m_channel, wanted, armedOff);
}

// Works on a copy, so the stored settings only change if the channels object takes the new
// settings.
void FilterPanel::switchGroup(const Group& group, int ClipSettings::*flag, bool on)
{
    ClipSettings wanted = settings();
    wanted.*flag = on ? 1 : 0;
    if (!applySettings(wanted, true)) {
        // The click has already toggled the button; setting it to the opposite of on puts it back
        // as it was.
        group.active->setChecked(!on);
        return;
    }
    group.enable(on);
    // Switching a group off also ends its edit mode. Its toggled handler then stops the edit
    // preview.
    if (!on && group.edit)
        group.edit->setChecked(false);
    publishMarks();
}

// Without the blockers, a lower maximum would clamp the current value and fire handlers that write
// the clamped value into the settings.
void FilterPanel::setMaximum(const Axis& axis, int maximum)
{
    // Quietly: a value clamped here is set again from the channel's settings.
    const QSignalBlocker quietBar(axis.bar);
    const QSignalBlocker quietNumber(axis.number);
    axis.bar->setMaximum(maximum);
    axis.number->setMaximum(maximum);
}

void FilterPanel::wirePixelAxis(const Axis& axis, int ClipSettings::*member, const Group& group,
                                bool always)
{
    // The number drives the settings: it writes its value into the member only while the group is
    // on (or always is set), then moves the bar to maximum minus value. For example, width 1920
    // and value 100 put the bar at 1820.
    connect(axis.number, &QSpinBox::valueChanged, this,
            [this, axis, member, &group, always](int value) {
                if (always || group.active->isChecked()) {
                    settings().*member = value;
                    axis.bar->setValue(axis.bar->maximum() - value);
                }
                // Runs even when nothing was written, so the marks follow the number on screen
                // either way.
                publishMarks();
            });
    // The bar only reaches the number while the group is on, so an inactive group's bar does not
    // move its number.
    connect(axis.bar, &QSlider::valueChanged, this, [axis, &group](int position) {
        if (group.active->isChecked())
            axis.number->setValue(axis.bar->maximum() - position);
    });
}

void FilterPanel::wireCrop()
{
    // The left edge is written always, the others while the crop is on.
    for (int i = 0; i < 4; ++i)
        wirePixelAxis(m_cropAxes[i], CropMembers[i], m_crop, i == 0);
    connect(m_crop.active, &QPushButton::clicked, this, [this](bool on) {
        if (!activeMayAct(m_crop.active))
            return;
        // Crop and perspective are never both on.
        if (on && m_perspective.active->isChecked()) {
            // Crop and perspective both have ACTIVE buttons that can be clicked on; the one
            // clicked second is pushed back off before anything is applied.
            m_crop.active->setChecked(false);
            return;
        }
        switchGroup(m_crop, &S::FCrop, on);
    });
    connect(m_crop.edit, &QPushButton::toggled, this, [this](bool on) {
        // Edit mode needs the crop switched on. Otherwise the toggle is undone, and that undo runs
        // this handler again with on false.
        if (on && !m_crop.active->isChecked()) {
            m_crop.edit->setChecked(false);
            return;
        }
        if (on)
            m_perspective.edit->setChecked(false);
        followEditing();
    });
    connect(m_crop.reset, &QPushButton::clicked, this, [this] {
        if (!m_crop.active->isChecked())
            return;
        const ClipSettings& s = settings();
        // Left and top go to 0, while right and bottom go to the full width and height. Each
        // number's handler writes its edge into the settings before they are applied.
        const int edges[4] = {0, 0, s.FWidth, s.FHeight};
        for (int i = 0; i < 4; ++i)
            m_cropAxes[i].number->setValue(edges[i]);
        applySettings(true);
    });
    connect(m_crop.apply, &QPushButton::clicked, this, [this] {
        if (!m_crop.active->isChecked())
            return;
        ClipSettings wanted = settings();
        wanted.FCrop = 1;
        // Edit mode ends only when the filters are taken; after a refusal the editor stays open to
        // correct the rectangle.
        if (applySettings(wanted, true))
            m_crop.edit->setChecked(false);
    });
}

void FilterPanel::wirePerspective()
{
    for (int i = 0; i < 8; ++i)
        wirePixelAxis(m_corners[i], CornerMembers[i], m_perspective, false);
    connect(m_perspective.active, &QPushButton::clicked, this, [this](bool on) {
        if (!activeMayAct(m_perspective.active))
            return;
        if (on && m_crop.active->isChecked()) {
            m_perspective.active->setChecked(false);
            return;
        }
        switchGroup(m_perspective, &S::FPerspective, on);
        // Follows the stored flag rather than the click, so after a refused switch the hook stays
        // as the settings have it.
        player()->setVideoHook(settings().FPerspective == 1);
    });
    connect(m_perspective.edit, &QPushButton::toggled, this, [this](bool on) {
        if (on)
            m_crop.edit->setChecked(false);
        followEditing();
    });
    connect(m_perspective.reset, &QPushButton::clicked, this, [this] {
        if (!m_perspective.active->isChecked())
            return;
        const int w = settings().FWidth;
        const int h = settings().FHeight;
        // The four corners of the whole picture, in caption order: top left (0,0), top right
        // (w,0), bottom left (0,h) and bottom right (w,h).
        const int corners[8] = {0, 0, w, 0, 0, h, w, h};
        for (int i = 0; i < 8; ++i)
            m_corners[i].number->setValue(corners[i]);
        applySettings(true);
    });
    connect(m_perspective.apply, &QPushButton::clicked, this, [this] {
        if (!m_perspective.active->isChecked())
            return;
        if (applySettings(true))
            m_perspective.edit->setChecked(false);
    });
}

void FilterPanel::wireRotation()
{
    connect(m_standardRotation, &QButtonGroup::idClicked, this, [this](int tag) {
        const auto showStored = [this] {
            // QButtonGroup::button returns null for an id no button has, such as 0, and then
            // nothing is pressed.
            if (QAbstractButton* stored = m_standardRotation->button(settings().FRuota))
                stored->setChecked(true);
        };
        if (!TFFPlayer::AVLibLoaded() || !m_channels.state().handlersArmed) {
            showStored();
            return;
        }
        ClipSettings wanted = settings();
        wanted.FRuota = tag;
        // "transpose" takes no commands: the turn comes with the new filters.
        send("transpose", "dir", QString::number(tag));
        if (!applySettings(wanted, true))
            showStored();
    });
    connect(m_angle.bar, &QSlider::valueChanged, this, [this](int position) {
        // The number always follows the bar. The setting and the live command only change while
        // the handlers are armed and the rotation is on.
        m_angle.number->setValue(MaxDegrees - position);
        if (!m_channels.state().handlersArmed || !m_rotation.active->isChecked())
            return;
        // Stored in radians: for example, bar position 675 gives 45 degrees, and 45 * π / 180 ≈
        // 0.785.
        settings().FAngle = (MaxDegrees - position) * M_PI / 180;
        // The same turning expression as an opening builds, so the picture turns alike.
        send("rotate", "a", rotationExpression(settings().FAngle));
    });
    connect(m_angle.number, &QSpinBox::valueChanged, this,
            [this](int value) { m_angle.bar->setValue(MaxDegrees - value); });
    connect(m_rotation.active, &QPushButton::clicked, this, [this](bool on) {
        if (!activeMayAct(m_rotation.active))
            return;
        // Sets the bar from the stored angle before switching on. For example, a stored angle of
        // π/4 puts the bar at 720 − 45 = 675.
        if (on)
            m_angle.bar->setValue(MaxDegrees - degrees(settings().FAngle));
        switchGroup(m_rotation, &S::FRotation, on);
    });
    connect(m_rotation.reset, &QPushButton::clicked, this, [this] {
        if (!m_rotation.active->isChecked())
            return;
        // The number's handler moves the bar to 720, and the bar's handler then stores an angle of
        // 0 and sends it live.
        m_angle.number->setValue(0);
        applySettings(false);
    });
}

void FilterPanel::wireColourBalance()
{
    for (int i = 0; i < 9; ++i) {
        const Axis axis = m_balance[i];
        connect(axis.bar, &QSlider::valueChanged, this, [this, axis, i](int position) {
            if (!m_channels.state().handlersArmed || !m_colour.active->isChecked())
                return;
            // The number is the negative of the position, and the setting is the number over 100.
            // For example, position −30 gives number 30 and setting 0.30.
            settings().*BalanceMembers[i] = -position / 100.0;
            axis.number->setValue(-position);
            // Repaints all three swatches after any single bar moves.
            paintSwatches();
        });
        connect(axis.number, &QSpinBox::valueChanged, this,
                [axis](int value) { axis.bar->setValue(-value); });
    }
    connect(m_colour.active, &QPushButton::clicked, this, [this](bool on) {
        if (activeMayAct(m_colour.active))
            switchGroup(m_colour, &S::FColor, on);
    });
    connect(m_colour.reset, &QPushButton::clicked, this, [this] {
        if (!m_colour.active->isChecked())
            return;
        // Each number's handler moves its bar to 0. The bar's handler clears the setting only
        // while the group is on, which this early return ensures.
        for (const Axis& axis : m_balance)
            axis.number->setValue(0);
        applySettings(false);
    });
    connect(m_colour.apply, &QPushButton::clicked, this, [this] {
        if (m_colour.active->isChecked())
            applySettings(true);
    });
}

// Called after each balance bar move that is taken and at the end of loading a channel.
void FilterPanel::paintSwatches()
{
    for (int row = 0; row < 3; ++row) {
        // The low bytes of the row's numbers are its colour's red, green and blue.
        const auto byte = [&](int i) { return m_balance[row * 3 + i].number->value() & 0xff; };
        m_swatches[row]->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3);")
                                           .arg(byte(0))
                                           .arg(byte(1))
                                           .arg(byte(2)));
    }
}

void FilterPanel::wireBlur()
{
    connect(m_chroma.bar, &QSlider::valueChanged, this, [this](int position) {
        // Written whether or not the blur is on; for example, bar position 70 stores a power of
        // 30.
        settings().FCroma = 100 - position;
        m_chroma.number->setValue(100 - position);
    });
    // The radius is written into the settings and also sent live, unlike the chroma power.
    connect(m_luma.bar, &QSlider::valueChanged, this, [this](int position) {
        settings().FCromaLR = 100 - position;
        m_luma.number->setValue(100 - position);
        // FFmpeg's box blur takes no commands yet: the radius changes with "APPLY".
        send("boxblur", "lr", QString::number(100 - position));
    });
    for (const Axis& axis : {m_chroma, m_luma})
        connect(axis.number, &QSpinBox::valueChanged, this,
                [axis](int value) { axis.bar->setValue(100 - value); });
    connect(m_blur.active, &QPushButton::clicked, this, [this](bool on) {
        if (activeMayAct(m_blur.active))
            switchGroup(m_blur, &S::FBlur, on);
    });
    connect(m_blur.reset, &QPushButton::clicked, this, [this] {
        if (!m_blur.active->isChecked())
            return;
        // The numbers' handlers move both bars to 100, and the bars' handlers store 0 in both
        // settings.
        m_chroma.number->setValue(0);
        m_luma.number->setValue(0);
        applySettings(false);
    });
    connect(m_blur.apply, &QPushButton::clicked, this, [this] {
        if (m_blur.active->isChecked())
            applySettings(false);
    });
}

void FilterPanel::wireScript()
{
    connect(m_scriptClear, &QPushButton::clicked, m_script, &QPlainTextEdit::clear);
    // Does nothing without the player libraries or while the handlers are not armed. The memo is
    // never changed here.
    connect(m_scriptApply, &QPushButton::clicked, this, [this] {
        if (!TFFPlayer::AVLibLoaded() || !m_channels.state().handlersArmed)
            return;
        ClipSettings wanted = settings();
        // The memo's lines become one comma-joined filter text, for example "hflip" and "eq=1"
        // become ",hflip,eq=1".
        wanted.FFiltro = scriptFilterText(m_script->toPlainText());
        applySettings(wanted, true); // refused: the memo keeps the text to be corrected
    });
}

void FilterPanel::showChannel(int channel)
{
    m_channel = channel;
    // While this is set, send drops every live command the handlers would make during loading.
    m_loading = true;
    // A copy: the bars' handlers write back into the settings while they move.
    const ClipSettings s = settings();
    const int w = s.FWidth;
    const int h = s.FHeight;

    m_crop.active->setChecked(s.FCrop != 0);
    m_crop.enable(s.FCrop != 0);
    const int cropValues[4] = {s.FCropX, s.FCropY, s.FCropW, s.FCropH};
    for (int i = 0; i < 4; ++i) {
        const Axis& axis = m_cropAxes[i];
        // Odd indices are top and bottom, which get the height. Left and right get the width.
        setMaximum(axis, i % 2 ? h : w);
        // The number is set first; its handler writes the value back and moves the bar, but only
        // for the left edge or while the crop is on, so the bar is set directly next.
        axis.number->setValue(cropValues[i]);
        axis.bar->setValue(axis.bar->maximum() - axis.number->value());
    }

    const bool perspective = s.FPerspective == 1;
    m_perspective.active->setChecked(perspective);
    // Uses the channel passed in, which m_channel already holds, to put its picture hook on only
    // when its perspective is on.
    m_channels.ThePlayer(channel)->setVideoHook(perspective);
    m_perspective.enable(perspective);
    for (int i = 0; i < 8; ++i) {
        const Axis& axis = m_corners[i];
        // Odd indices are y coordinates, limited by the height; even ones are x, limited by the
        // width.
        setMaximum(axis, i % 2 ? h : w);
        const int value = s.*CornerMembers[i];
        axis.bar->setValue(axis.bar->maximum() - value);
        axis.number->setValue(value);
    }

    // 0 ("transpose" direction 0) has no button: none is pressed.
    m_standardRotation->setExclusive(false);
    for (QAbstractButton* button : m_standardRotation->buttons())
        button->setChecked(m_standardRotation->id(button) == s.FRuota);
    m_standardRotation->setExclusive(true);

    m_rotation.active->setChecked(s.FRotation == 1);
    m_rotation.enable(s.FRotation == 1);
    // The number's handler moves the bar, which writes the angle back only while the rotation is
    // on and armed.
    m_angle.number->setValue(degrees(s.FAngle));

    m_colour.active->setChecked(s.FColor == 1);
    for (int i = 0; i < 9; ++i) {
        // Settings hold fractions; the numbers hold hundredths, for example 0.25 becomes 25 and
        // the bar −25.
        const int value = int(std::lround(s.*BalanceMembers[i] * 100));
        m_balance[i].bar->setValue(-value);
        m_balance[i].number->setValue(value);
    }
    paintSwatches();
    m_colour.enable(s.FColor == 1);

    m_blur.active->setChecked(s.FBlur == 1);
    // Only the bars are set; their handlers store the same values back and set the numbers.
    m_chroma.bar->setValue(100 - s.FCroma);
    m_luma.bar->setValue(100 - s.FCromaLR);
    m_blur.enable(s.FBlur == 1);

    m_script->setPlainText(scriptMemoText(s.FFiltro));
    m_loading = false;
    publishMarks();
}

// The edit flags, crop edges and outline come from the panel's own numbers, which show the
// selected channel. The mask flag, applied corners and picture size come from the given channel's
// stored settings.
PictureMarks FilterPanel::marksOf(int channel) const
{
    PictureMarks marks;
    marks.cropEdit = m_crop.edit->isChecked();
    marks.perspectiveEdit = m_perspective.edit->isChecked();
    marks.cropLeft = m_cropAxes[0].number->value();
    marks.cropTop = m_cropAxes[1].number->value();
    marks.cropRight = m_cropAxes[2].number->value();
    marks.cropBottom = m_cropAxes[3].number->value();
    for (int corner = 0; corner < 4; ++corner)
        marks.outline[corner] = QPoint(m_corners[corner * 2].number->value(),
                                       m_corners[corner * 2 + 1].number->value());
    const ClipSettings& s = m_channels.state().clipSettings[channel];
    marks.masks = s.FPerspective == 1;
    marks.corners = {QPoint(s.Fx0, s.Fy0), QPoint(s.Fx1, s.Fy1), QPoint(s.Fx2, s.Fy2),
                     QPoint(s.Fx3, s.Fy3)};
    // Left empty when the stored width or height is 0; showEditView then uses the preview's room
    // instead.
    marks.size = QSize(s.FWidth, s.FHeight);
    return marks;
}

void FilterPanel::followEditing()
{
    publishMarks();
    // Draws at once rather than waiting for the timer's first tick.
    if (m_crop.edit->isChecked() || m_perspective.edit->isChecked()) {
        showEditView();
        m_editRefresh->start();
        return;
    }
    m_editRefresh->stop();
    // std::exchange hands the edited channel to the call and leaves 0 behind, so the preview is
    // cleared once.
    if (m_editedChannel != 0)
        m_channels.panel(std::exchange(m_editedChannel, 0))->showEditPreview({});
}

void FilterPanel::showEditView()
{
    // If the selected channel changed during editing, the old channel's preview is cleared before
    // the new one takes over.
    if (m_editedChannel != m_channel) { // another channel chosen while editing
        if (m_editedChannel != 0)
            m_channels.panel(m_editedChannel)->showEditPreview({});
        m_editedChannel = m_channel;
    }
    // The crop is set on the decoded picture; the perspective's outline on the warped one.
    // The whole picture, its own shape, in the middle of the preview.
    ChannelPanel* panel = m_channels.panel(m_channel);
    const PictureMarks marks = marksOf(m_channel);
    const QSize room = panel->previewSize();
    QSize size = marks.size.isEmpty() ? room : marks.size;
    // Fits the picture inside the room and keeps its shape. For example, 1920x1080 in a room of
    // 400x300 becomes 400x225.
    size.scale(room, Qt::KeepAspectRatio);
    TFFPlayer* shown = m_channels.ThePlayer(m_channel);
    // A crop edit draws on the decoded source frame. A perspective edit draws on the frame as the
    // filters put it out.
    QImage picture = marks.cropEdit ? shown->CurrentSourceFrame(size) : shown->CurrentFrame(size);
    QImage view(room, QImage::Format_RGB32);
    view.fill(Qt::black);
    if (!picture.isNull()) {
        drawEditMarks(picture, marks);
        // Centres the picture, for example at y = (300 − 225) / 2 = 37 in the example above. A
        // null picture leaves the preview all black.
        QPainter(&view).drawImage((room.width() - picture.width()) / 2,
                                  (room.height() - picture.height()) / 2, picture);
    }
    panel->showEditPreview(view);
}

void FilterPanel::publishMarks()
{
    // Both channels are published every time, because each channel's hook draws from marksOf.
    for (const int channel : {1, 2}) {
        m_channels.hooks().publish(channel, marksOf(channel));
        // A paused picture or a still is drawn again with the new marks.
        TFFPlayer* player = m_channels.ThePlayer(channel);
        // Only a player whose picture hook is on gets redrawn.
        if (player->VideoHook())
            player->UpdateScreenPosition();
    }
}
