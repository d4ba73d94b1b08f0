#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <deque>
#include <map>

class ConsoleControl;
class QTimer;
class ScriptInterpreter;

// The one runner of script lines, whatever asked for them: the action pad, a clip's start or
// end, MIDI, DMX, the command server, OSC. Lines are trimmed and run one after the other with
// 10 ms between them; the event loop runs in the pauses, so pictures and reports go on. Each
// source has its own queue of runs: a run asked for while another of its source runs waits
// after it, never inside it, and the sources take turns line by line, so that a backlog of
// one source (a flood over the network) never holds another's cue for more than a line. No
// line runs while a player waits inside an opening or a stop. An error ends its run, is logged and
// reported; the level meters resume when a run ends. Every line run and every run refused is
// reported (for the show log).
//
// User-interface thread only.
class ActionRunner : public QObject {
    Q_OBJECT
public:
    enum class Source { Pad, ClipStart, ClipEnd, Midi, Dmx, Remote, Osc, Web, Timecode };
    // "action pad", "clip start", "clip end", "MIDI", "DMX", "command server", "OSC", "Web",
    // "Timecode".
    static QString sourceName(Source source);

    // A clip's start or end action asked for by a line is one step deeper than the line's
    // run; beyond this, the chain of actions that start actions is refused.
    static constexpr int MaxDepth = 8;
    // Runs waiting at most, per source; more are refused.
    static constexpr int MaxWaiting = 64;
    static constexpr int SpacingMs = 10;

    ActionRunner(ConsoleControl& console, ScriptInterpreter& interpreter,
                 QObject* parent = nullptr);

    // Runs the stored action. Refused (and logged) when "Action activated" is off for the
    // pad, clip and MIDI sources, when there is no such action, when it is running or waiting
    // already, or when runs started by runs go too deep. True when the run was taken.
    // `trigger` says what set it off (a DMX channel, a MIDI message, a sender), for the log.
    bool runAction(int id, Source source, const QString& trigger = {});
    // Runs lines that come without an action (the command server, DMX).
    bool runLines(const QStringList& lines, Source source, const QString& what);

    bool idle() const { return m_queues.empty(); }

signals:
    // A line failed; the rest of its run was dropped. `source` says who asked, `what` names
    // the run ("action 3", "message from 10.0.0.7:50123").
    void failed(const QString& message, ActionRunner::Source source, const QString& what);
    // Every run has ended.
    void finishedAll();
    // A line of the run `what` ran ("ran") or failed ("failed: why"), or the run was refused
    // (no line, "refused: why").
    void reported(ActionRunner::Source source, const QString& what, const QString& line,
                  const QString& result);

private:
    struct Run {
        QString what;
        int actionId = -1;
        QStringList lines;
        Source source;
        int depth = 0;
        int next = 0; // the next line to run
    };

    bool enqueue(Run run);
    bool refuse(Source source, const QString& what, const QString& why);
    // Runs the next line of the next source in turn, then waits the spacing before the
    // following one.
    void step();
    // The source whose turn it is: the first after the last one served that has a run waiting.
    Source nextInTurn() const;

    ConsoleControl& m_console;
    ScriptInterpreter& m_interpreter;
    // Each source's runs, in order; the front one is running. A source without runs has no
    // entry.
    std::map<Source, std::deque<Run>> m_queues;
    Source m_served = Source::Pad; // whose line ran last
    int m_lineDepth = 0;           // the depth of the run whose line is being carried out
    bool m_inLine = false;         // a line is being carried out
    QTimer* m_spacing;
};
