/*
 * Puts back the on-air state left by a run that ended unexpectedly, once the operator agrees.
 * offer reads the state file and asks, and putBack works through the console's controls and script
 * commands: stage, destination, then each channel.
 */
#include "core/show_put_back.h"

#include "automation/console_control.h"
#include "core/on_air_state.h"
#include "engine/playout_engine.h"
#include "media/ff_player.h"

ShowPutBack::ShowPutBack(ConsoleControl& controls, PlayoutEngine& engine, Hooks hooks)
    : m_controls(controls)
    , m_engine(engine)
    , m_hooks(std::move(hooks))
{
}

void ShowPutBack::offer(const OnAirStateFile& file)
{
    const std::optional<OnAirState> left = file.leftOver();
    if (!left)
        return;
    if (m_hooks.askYesNo(
            QStringLiteral("The last show ended unexpectedly at %1. Put back what was on air?")
                .arg(left->writtenAt.toString("HH:mm:ss"))))
        putBack(*left);
}

void ShowPutBack::putBack(const OnAirState& left)
{
    using Switch = ConsoleControl::Switch;
    using Bar = ConsoleControl::Bar;
    {
        // The stage list's cursor is saved and put back, so finding the stage does not move what
        // the operator sees.
        const QVariant cursor = m_controls.cursor(ConsoleControl::List::Stages);
        if (m_controls.findStage(left.stage))
            m_controls.setSwitch(Switch::StageActive, true);
        else
            m_hooks.showStatus(
                QStringLiteral("The stage \"%1\" that was on air is gone.").arg(left.stage));
        m_controls.restoreCursor(ConsoleControl::List::Stages, cursor);
    }
    m_hooks.restoreDestination(left.destination);
    // Each clip loads paused at its place: the operator plays them.
    const bool playAfterLoad = m_controls.switchOn(Switch::PlayAfterLoad);
    // The earlier value is kept so that it can be set back after both channels.
    m_controls.setSwitch(Switch::PlayAfterLoad, false);
    for (const int c : {1, 2}) {
        const OnAirState::Channel& channel = left.channels[c - 1];
        if (channel.clip < 0)
            continue;
        // Channel 1 loads as A and channel 2 as B, as in "LOAD,A,42".
        m_hooks.runScript(QStringLiteral("LOAD,%1,%2").arg(c == 1 ? 'A' : 'B').arg(channel.clip));
        if (m_engine.channel(c).clip != channel.clip || m_engine.player(c)->FileName().isEmpty())
            continue; // gone from the show, or its file: LOAD has said why
        m_engine.seek(c, channel.position);
        // The bars run inverted: opacity 200 is set as 55, and a volume v as the bar's maximum
        // minus v.
        m_controls.setBar(c, Bar::Opacity, 255 - channel.opacity);
        m_controls.setBar(c, Bar::Volume, m_controls.barMaximum(c, Bar::Volume) - channel.volume);
        m_engine.setEndStatus(c, endStatusFromWord(channel.endStatus));
        m_engine.setMute(c, channel.mute);
    }
    m_controls.setSwitch(Switch::PlayAfterLoad, playAfterLoad);
}
