/*
 * Ties the OSC receiver and its feedback to the menu entries and to the settings file. setActive,
 * activate and restore all go through listen, which starts feedback only once the receiver is
 * listening and shows the entries according to the result. keepActive records in the settings file
 * whether reception is on, so restore at start-up repeats the last state. Commands signalled by
 * the receiver are delivered through a queued connection and run one at a time. A one-second
 * timer, running only while reception is on, logs how many messages of each refused kind arrived
 * since the last tick.
 */
#include "core/osc_control.h"

#include "automation/action_runner.h"
#include "automation/console_control.h"
#include "automation/fader_levels.h"
#include "core/main_menu.h"
#include "shared/player_wait.h"
#include "ui/osc_dialog.h"

#include <QAction>
#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>

namespace {
Q_LOGGING_CATEGORY(oscLog, "quillon.osc")

// How soon commands are looked at again while a player opens or stops a file.
constexpr int RetryMs = 5;

} // namespace

OscControl::OscControl(MainMenu& menu, ActionRunner& runner, ConsoleControl& controls,
                       const PlayoutEngine& engine, QString settingsPath, Hooks hooks,
                       QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_runner(runner)
    , m_controls(controls)
    , m_settingsPath(std::move(settingsPath))
    , m_hooks(std::move(hooks))
    , m_feedback(engine)
{
    connect(m_menu.oscActive(), &QAction::triggered, this, &OscControl::setActive);
    connect(m_menu.oscConfiguration(), &QAction::triggered, this, &OscControl::showConfig);
    // The connection is queued, so deliver runs later from the event loop and not inside the
    // receiver's signal.
    connect(&m_receiver, &OscReceiver::commandsWaiting, this, &OscControl::deliver,
            Qt::QueuedConnection);
    m_refusalLog.setInterval(1000);
    connect(&m_refusalLog, &QTimer::timeout, this, &OscControl::logRefusals);
    // The entries start out shown as off, with "OSC Configuration" disabled.
    showActive(false);
}

void OscControl::showActive(bool on)
{
    m_menu.oscActive()->setChecked(on);
    m_menu.oscConfiguration()->setEnabled(on);
    if (on)
        m_refusalLog.start();
    else
        m_refusalLog.stop();
}

void OscControl::keepActive(bool on)
{
    // The file is rewritten only when the stored value changes. A failed write is only logged.
    OscSettings settings = OscSettings::load(m_settingsPath);
    if (settings.active == on)
        return;
    settings.active = on;
    if (!settings.save(m_settingsPath))
        qCWarning(oscLog).noquote() << "The OSC settings cannot be written to" << m_settingsPath;
}

std::optional<QString> OscControl::listen(const OscSettings& settings)
{
    // Feedback is stopped before the receiver restarts, and it starts again only when the receiver
    // is listening, with the destinations of these settings.
    m_feedback.stop();
    const auto error = m_receiver.start(settings);
    if (!error)
        m_feedback.start(settings.destinations);
    showActive(!error); // shown as it is: not receiving
    return error;
}

void OscControl::setActive(bool on)
{
    if (!on) {
        m_feedback.stop();
        m_receiver.stop();
        showActive(false);
        // Switching off is recorded, so the next start stays off.
        keepActive(false);
        return;
    }
    if (const auto error = activate())
        m_hooks.showError(*error);
}

std::optional<QString> OscControl::activate()
{
    // The file records "on" only when listening worked. A failure leaves the stored value as it
    // was.
    const auto error = listen(OscSettings::load(m_settingsPath));
    if (!error)
        keepActive(true);
    return error;
}

std::optional<QString> OscControl::restore()
{
    const OscSettings settings = OscSettings::load(m_settingsPath);
    // Nothing is tried unless the file says reception was on.
    if (!settings.active)
        return std::nullopt;
    return listen(settings); // the file keeps saying on: the next start tries again
}

void OscControl::showConfig()
{
    // The dialog is offered only while the receiver runs.
    if (!m_receiver.isRunning())
        return;
    OscDialog dialog(m_receiver, QApplication::activeWindow());
    const auto settings = dialog.ask(OscSettings::load(m_settingsPath));
    if (!settings)
        return;
    // A failed save is only reported. Reception still restarts with the new settings for this run.
    if (!settings->save(m_settingsPath))
        QMessageBox::warning(QApplication::activeWindow(), "OSC Configuration",
                             "The settings cannot be written to " + m_settingsPath);
    // Listening again with the new settings.
    if (const auto error = listen(*settings))
        QMessageBox::warning(QApplication::activeWindow(), "OSC Configuration", *error);
}

void OscControl::deliver()
{
    if (PlayerWait::active()) { // the commands wait in the receiver until the player is done
        // The check is repeated every RetryMs (5 ms) until the player is done.
        QTimer::singleShot(RetryMs, this, [this] { deliver(); });
        return;
    }
    // Before each command, the loop checks that the receiver is still running. If an action
    // switched it off, the remaining commands are not run.
    for (const OscCommand& command : m_receiver.take()) {
        if (!m_receiver.isRunning()) // switched off by a command's action
            return;
        try {
            run(command);
        } catch (const std::exception& error) {
            // An exception from one command is logged, and the remaining commands still run.
            qCWarning(oscLog).noquote() << "OSC from" << command.sender << ":" << error.what();
        }
    }
}

void OscControl::run(const OscCommand& command)
{
    switch (command.kind) {
    case OscCommand::Kind::Lines:
        // The text is split on '|' into script lines: "a|b" runs two lines.
        m_runner.runLines(command.text.split('|'), ActionRunner::Source::Osc,
                          "message from " + command.sender);
        return;
    case OscCommand::Kind::Action:
        // An unknown action name is only logged and never shown to the operator.
        if (const auto id = m_hooks.actionNamed(command.text))
            m_runner.runAction(*id, ActionRunner::Source::Osc, "from " + command.sender);
        else
            qCWarning(oscLog).noquote() << QStringLiteral("OSC from %1: there is no action \"%2\"")
                                               .arg(command.sender, command.text);
        return;
    case OscCommand::Kind::Level:
        setFaderLevel(m_controls, command.channel, command.text, command.value, command.fraction);
        return;
    case OscCommand::Kind::Hello:
        // A hello makes the feedback send the whole current state again.
        m_feedback.sendAll();
        return;
    }
}

void OscControl::logRefusals()
{
    const OscCounters now = m_receiver.counters();
    // Each entry pairs a pointer to a counter member with its label, so all six counters are
    // handled by the same loop.
    const struct {
        uint64_t OscCounters::*counter;
        const char* what;
    } kinds[] = {{&OscCounters::malformed, "malformed packets"},
                 {&OscCounters::unknownAddress, "messages to unknown addresses"},
                 {&OscCounters::wrongType, "messages with wrong argument types"},
                 {&OscCounters::tooFarAhead, "bundles due more than 10 s ahead"},
                 {&OscCounters::overflows, "commands that found the queue full"},
                 {&OscCounters::tooLong, "script texts longer than 4096 bytes"}};
    for (const auto& kind : kinds) {
        // The counters only grow, so the difference from the last logged values is what arrived in
        // this second. With malformed at 12 now and 9 before, the log says "OSC: 3 malformed
        // packets refused in the last second".
        const uint64_t more = now.*kind.counter - m_logged.*kind.counter;
        if (more > 0)
            qCWarning(oscLog).noquote()
                << QStringLiteral("OSC: %1 %2 refused in the last second").arg(more).arg(kind.what);
    }
    // The current counts become the baseline for the next tick.
    m_logged = now;
}
