/*
 * Carries out the console's control interface over the playout engine, the shared channel state,
 * the playback channels, the show database and the console's own widgets. Bars work in positions,
 * 0 at the top: opacity and volume are stored inverted, and the colour bars go through
 * colour_scale in both directions. Named buttons and switches are driven by clicking the console's
 * widgets, so their usual handlers run; unresolved lists which of those widgets are missing. Lists
 * are moved by locating rows by key in the show database.
 */
#include "core/console_controls.h"

#include "automation/connection_store.h"
#include "channels/playback_channels.h"
#include "data/show_database.h"
#include "engine/playout_engine.h"
#include "show/channel_state.h"

#include <QAbstractButton>
#include <QLabel>

namespace {
// The console names of the controls, Player A's then Player B's, in the order of the
// enumerations; they name what is missing.
const char* const buttonNames[8] = {"btnPlayA",      "btnPatternOff", "btnBars",   "btnBars75",
                                    "btnVGrayscale", "btnHGrayScale", "btnCircle", "btnGrid"};
const char* const switchNames[2] = {"chkPlayAfterLoad", "btnScreen1"};
constexpr int StageNameLength = 30;
constexpr int VolumeMaximum = 100;

// Any bar other than Brightness and Saturation gives Hue, Opacity and Volume included, so this is
// only meant for the colour bars.
ColourControl colourOf(ConsoleControl::Bar bar)
{
    return bar == ConsoleControl::Bar::Brightness   ? ColourControl::Brightness
           : bar == ConsoleControl::Bar::Saturation ? ColourControl::Saturation
                                                    : ColourControl::Hue;
}

// The bar's positions, top to bottom.
std::pair<int, int> barRange(ConsoleControl::Bar bar)
{
    switch (bar) {
    case ConsoleControl::Bar::Opacity:
        return {0, 255};
    case ConsoleControl::Bar::Volume:
        return {0, VolumeMaximum};
    default:
        // A colour bar's range comes from the colour_scale tables, indexed by the colour's enum
        // value.
        const int colour = int(colourOf(bar));
        return {colour_scale::Minimum[colour], colour_scale::Maximum[colour]};
    }
}
} // namespace

ConsoleControls::ConsoleControls(Controls controls, ChannelState& state, PlaybackChannels& channels,
                                 ShowDatabase& database, Hooks hooks)
    : m_controls(controls)
    , m_state(state)
    , m_channels(channels)
    , m_database(database)
    , m_hooks(std::move(hooks))
{
}

QStringList ConsoleControls::unresolved() const
{
    QStringList missing;
    // The control is taken as a void pointer so buttons, switches, labels and the checkbox share
    // one test; each null one adds its console name.
    const auto check = [&missing](const void* control, const char* name) {
        if (!control)
            missing.append(QString::fromLatin1(name));
    };
    // The loops rely on the enumerations' order matching buttonNames and switchNames.
    for (int b = 0; b < 8; ++b)
        check(m_controls.buttons[b], buttonNames[b]);
    for (int s = 0; s < 2; ++s)
        check(m_controls.switches[s], switchNames[s]);
    check(m_controls.gridCounts[0], "gridH");
    check(m_controls.gridCounts[1], "gridV");
    check(m_controls.actionsActivated, "chkActionActivated");
    return missing;
}

int ConsoleControls::selectedChannel() const
{
    return m_state.selectedChannel;
}

void ConsoleControls::setSelectedChannel(int channel)
{
    m_state.selectedChannel = channel;
}

void ConsoleControls::pausePlayer(int channel)
{
    m_channels.engine().pause(channel);
}

void ConsoleControls::resumePlayer(int channel)
{
    m_channels.engine().resume(channel);
    m_hooks.applyClipStage(channel);
}

void ConsoleControls::stopPlayer(int channel)
{
    m_channels.stopChannel(channel);
}

void ConsoleControls::seekPlayer(int channel, qint64 microseconds)
{
    m_channels.engine().seek(channel, microseconds);
}

qint64 ConsoleControls::clipDuration(int channel) const
{
    // The duration comes from the clip's stored settings, not from the engine.
    return m_state.clipSettings[channel].FDuration;
}

std::optional<qint64> ConsoleControls::playerPosition(int channel) const
{
    const ChannelSnapshot& now = m_channels.engine().channel(channel);
    // A clip of -1 means nothing is loaded, so there is no position.
    if (now.clip == -1)
        return std::nullopt;
    return now.position;
}

int ConsoleControls::barValue(int channel, Bar which) const
{
    const ChannelSnapshot& now = m_channels.engine().channel(channel);
    const ClipSettings& clip = m_state.clipSettings[channel];
    switch (which) {
    case Bar::Opacity:
        // Inverted so the top is full: opacity 255 gives position 0 and opacity 55 gives 200.
        return 255 - now.opacity;
    case Bar::Volume:
        // Volume 80 gives position 20.
        return VolumeMaximum - now.volume;
    case Bar::Brightness:
        return colour_scale::position(ColourControl::Brightness, clip.FBrightness);
    case Bar::Saturation:
        return colour_scale::position(ColourControl::Saturation, clip.FSaturation);
    case Bar::Hue:
        // Hue breaks out to the final return, which also covers any value outside the listed
        // cases.
        break;
    }
    return colour_scale::position(ColourControl::Hue, clip.FHue);
}

int ConsoleControls::barMaximum(int, Bar which) const
{
    return barRange(which).second;
}

void ConsoleControls::setBar(int channel, Bar which, int value)
{
    // Within the bar's range, as the bar keeps it.
    const auto [minimum, maximum] = barRange(which);
    // Out-of-range values are clamped first: Volume 150 becomes position 100, which sets engine
    // volume 0; Opacity -5 becomes position 0, which sets opacity 255.
    const int position = std::clamp(value, minimum, maximum);
    PlayoutEngine& engine = m_channels.engine();
    switch (which) {
    case Bar::Opacity:
        engine.setOpacity(channel, 255 - position);
        return;
    case Bar::Volume:
        engine.setVolume(channel, VolumeMaximum - position);
        return;
    case Bar::Brightness:
    case Bar::Saturation:
    case Bar::Hue:
        const ColourControl colour = colourOf(which);
        // The clamped position is turned back into the engine's value for that colour.
        engine.setColour(channel, colour, colour_scale::value(colour, position));
        return;
    }
}

void ConsoleControls::click(int channel, ChannelButton button)
{
    PlayoutEngine& engine = m_channels.engine();
    switch (button) {
    case ChannelButton::Dissolve:
        m_channels.mixer().dissolve(channel);
        return;
    case ChannelButton::Cut:
        m_channels.mixer().cut(channel);
        return;
    case ChannelButton::ResetAll:
        // Every colour control goes to the value of its neutral position; speed and the other
        // settings are left as they are.
        for (const ColourControl colour : colour_scale::All)
            engine.setColour(channel, colour,
                             colour_scale::value(colour, colour_scale::Neutral[int(colour)]));
        return;
    case ChannelButton::ResetSpeed:
        m_channels.mixer().resetSpeed(channel);
        return;
    case ChannelButton::Mute:
        // Mute is toggled from what the engine reports now.
        engine.setMute(channel, !engine.channel(channel).mute);
        return;
    }
}

void ConsoleControls::click(Button button)
{
    // Load goes through the channels' own handler; every other button clicks the widget at its
    // enum's index.
    if (button == Button::Load) {
        m_channels.btnPlayAClick();
        return;
    }
    m_controls.buttons[int(button)]->click();
}

void ConsoleControls::setSwitch(Switch which, std::optional<bool> on)
{
    // The click turns the switch over: it starts from the other state to end in this one.
    QAbstractButton* button = m_controls.switches[int(which)];
    // For example, on true with the switch off: it is set off, then the click turns it on and runs
    // its handler. With no value given, it ends where it was, but the click's handler still runs.
    const bool target = on.value_or(button->isChecked());
    button->setChecked(!target);
    button->click();
}

bool ConsoleControls::switchOn(Switch which) const
{
    return m_controls.switches[int(which)]->isChecked();
}

void ConsoleControls::setGridCounts(int horizontal, int vertical)
{
    m_controls.gridCounts[0]->setNum(horizontal);
    m_controls.gridCounts[1]->setNum(vertical);
}

QVariant ConsoleControls::cursor(List list) const
{
    // The cursor is the current row's key: its code for clips, its name for stages.
    if (list == List::Clips)
        return m_database.playlist.value("codice");
    return m_database.layoutdb1.value("nome");
}

void ConsoleControls::restoreCursor(List list, const QVariant& cursor)
{
    // A null cursor leaves the list where it is.
    if (cursor.isNull())
        return;
    if (list == List::Clips)
        m_database.playlist.locate("codice", cursor);
    else
        m_database.layoutdb1.locate("nome", cursor);
}

bool ConsoleControls::findClip(int code)
{
    return m_database.playlist.locate("codice", code);
}

bool ConsoleControls::findStage(const QString& name)
{
    // Stored names are 30 characters, padded with blanks; the match is exact otherwise.
    return name.size() <= StageNameLength && m_database.layoutdb1.locate("nome", name);
}

std::optional<ConsoleControl::Connection> ConsoleControls::findConnection(int id) const
{
    const ReadDataset& list = m_database.dbConn;
    // A linear search by id that returns the first matching row; no match gives nullopt.
    for (int row = 0; row < list.count(); ++row)
        if (list.valueAt(row, "id").toInt() == id)
            return connectionAt(list, row);
    return std::nullopt;
}

std::optional<ConsoleControl::StoredAction> ConsoleControls::findAction(int id) const
{
    // The same search for actions, returning the name and script untrimmed.
    const ReadDataset& actions = m_database.dbAzioni;
    for (int row = 0; row < actions.count(); ++row)
        if (actions.valueAt(row, "id").toInt() == id)
            return StoredAction{actions.textAt(row, "nome"), actions.textAt(row, "script")};
    return std::nullopt;
}

bool ConsoleControls::actionsActivated() const
{
    return m_controls.actionsActivated->isChecked();
}

void ConsoleControls::setLevelMeters(bool on)
{
    m_hooks.setLevelMeters(on);
}
