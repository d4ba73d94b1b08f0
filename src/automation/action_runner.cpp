#include "automation/action_runner.h"

#include "automation/console_control.h"
#include "automation/script_interpreter.h"
#include "shared/player_wait.h"
#include "shared/refused_input.h"

#include <QTimer>

namespace {
// "Action activated" switches these off (the timecode's cues too, as the clips' actions);
// DMX and the command server run regardless.
bool gated(ActionRunner::Source source)
{
    return source == ActionRunner::Source::Pad || source == ActionRunner::Source::ClipStart ||
           source == ActionRunner::Source::ClipEnd || source == ActionRunner::Source::Midi ||
           source == ActionRunner::Source::Timecode;
}
} // namespace

QString ActionRunner::sourceName(Source source)
{
    switch (source) {
    case Source::Pad:
        return "action pad";
    case Source::ClipStart:
        return "clip start";
    case Source::ClipEnd:
        return "clip end";
    case Source::Midi:
        return "MIDI";
    case Source::Dmx:
        return "DMX";
    case Source::Remote:
        return "command server";
    case Source::Osc:
        return "OSC";
    case Source::Web:
        return "Web";
    case Source::Timecode:
        return "Timecode";
    }
    return {};
}

ActionRunner::ActionRunner(ConsoleControl& console, ScriptInterpreter& interpreter, QObject* parent)
    : QObject(parent)
    , m_console(console)
    , m_interpreter(interpreter)
    , m_spacing(new QTimer(this))
{
    m_spacing->setSingleShot(true);
    m_spacing->setTimerType(Qt::PreciseTimer);
    m_spacing->setInterval(SpacingMs);
    connect(m_spacing, &QTimer::timeout, this, &ActionRunner::step);
}

bool ActionRunner::runAction(int id, Source source, const QString& trigger)
{
    const auto action = m_console.findAction(id);
    // The log names the action as the operator knows it.
    const QString what =
        QStringLiteral("action %1").arg(id) +
        (action && !action->name.isEmpty() ? QStringLiteral(" \"%1\"").arg(action->name)
                                           : QString()) +
        (trigger.isEmpty() ? QString() : " (" + trigger + ")");
    if (gated(source) && !m_console.actionsActivated())
        return refuse(source, what, "\"Action activated\" is off");
    if (!action) {
        qCWarning(automationLog).noquote()
            << "The" << sourceName(source) << "asks for action" << id << "which does not exist";
        return refuse(source, what, "there is no such action");
    }
    for (const auto& [queued, runs] : m_queues)
        for (const Run& run : runs)
            if (run.actionId == id) {
                qCWarning(automationLog).noquote()
                    << "Action" << id << "is running or waiting already; the" << sourceName(source)
                    << "cannot start it again";
                return refuse(source, what, "it is running or waiting already");
            }
    QStringList lines = action->script.split('\n');
    if (lines.last().trimmed().isEmpty()) // a script ending with a line break
        lines.removeLast();
    return enqueue(Run{what, id, lines, source});
}

bool ActionRunner::refuse(Source source, const QString& what, const QString& why)
{
    emit reported(source, what, {}, "refused: " + why);
    return false;
}

bool ActionRunner::runLines(const QStringList& lines, Source source, const QString& what)
{
    return enqueue(Run{what, -1, lines, source});
}

bool ActionRunner::enqueue(Run run)
{
    // A clip's action asked for by a line: one step deeper than that line's run. What comes
    // from outside (the operator, MIDI, DMX, the network) starts afresh.
    const bool byLine =
        m_inLine && (run.source == Source::ClipStart || run.source == Source::ClipEnd);
    run.depth = byLine ? m_lineDepth + 1 : 0;
    if (run.lines.isEmpty())
        return true;
    const auto queued = m_queues.find(run.source);
    if (run.depth > MaxDepth ||
        (queued != m_queues.end() && int(queued->second.size()) > MaxWaiting)) {
        const QString why =
            run.depth > MaxDepth ? "actions start each other too deep" : "too many runs waiting";
        qCWarning(automationLog).noquote()
            << "Refused" << run.what << "from the" << sourceName(run.source) << ":" << why;
        return refuse(run.source, run.what, why);
    }
    const bool wasIdle = m_queues.empty();
    m_queues[run.source].push_back(std::move(run));
    // Idle: the first line runs at once, in the gesture or report that asked for it.
    if (wasIdle && !m_inLine)
        step();
    return true;
}

ActionRunner::Source ActionRunner::nextInTurn() const
{
    const auto after = m_queues.upper_bound(m_served);
    return after != m_queues.end() ? after->first : m_queues.begin()->first;
}

void ActionRunner::step()
{
    if (m_queues.empty() || m_inLine)
        return;
    if (PlayerWait::active()) { // never inside a player's opening or stop
        m_spacing->start();
        return;
    }
    m_served = nextInTurn();
    std::deque<Run>& runs = m_queues[m_served];
    Run& run = runs.front(); // stays where it is while runs are added behind it
    const QString line = [&] {
        QString text = run.lines.at(run.next++);
        // Trailing blanks and control characters (the CR of a CR LF) go.
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).unicode() <= ' ')
            --end;
        text.truncate(end);
        return text;
    }();

    bool endsRun = run.next >= run.lines.size();
    m_inLine = true;
    m_lineDepth = run.depth;
    const Source source = run.source;
    const QString what = run.what; // the run may be gone once the line has run
    QString failure;
    try {
        m_interpreter.eseguiScript(line);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
        qCWarning(automationLog).noquote()
            << what << "from the" << sourceName(source) << "stopped at" << refusedExcerpt(line)
            << ":" << refusedExcerpt(failure);
    } catch (...) {
        failure = QStringLiteral("The line \"%1\" failed.").arg(refusedExcerpt(line));
        qCWarning(automationLog).noquote() << what << "stopped at" << refusedExcerpt(line);
    }
    m_inLine = false;
    emit reported(source, what, line, failure.isEmpty() ? "ran" : "failed: " + failure);
    if (!failure.isEmpty()) {
        emit failed(failure, source, what);
        endsRun = true;
    }

    if (endsRun) {
        runs.pop_front();
        if (runs.empty())
            m_queues.erase(source);
        m_console.setLevelMeters(true);
        if (m_queues.empty()) {
            emit finishedAll();
            return;
        }
    }
    m_spacing->start();
}
