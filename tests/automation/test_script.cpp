// The script language and the runner over a console that records what they do to it.
#include "automation/action_runner.h"
#include "automation/control_commands.h"
#include "automation/recording_console.h"
#include "automation/script_interpreter.h"
#include "shared/player_wait.h"
#include "support/log_capture.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// One call the interpreter made through its send callback: the connection's id and the text
// exactly as handed over. CONNSEND output lands here, never in the console's calls.
struct Sent {
    int connection;
    QString data;
};

// Fixture that wires a RecordingConsole to an interpreter and a runner. The member order matters:
// C++ builds members in declaration order, and the interpreter takes the console by reference
// while the runner takes both, so each must already exist.
struct Script {
    RecordingConsole console;
    QList<Sent> sent;
    // The send callback captures this and appends to this Script's own sent list, so CONNSEND
    // output can be checked apart from console calls.
    ScriptInterpreter interpreter{console,
                                  [this](const ConsoleControl::Connection& c, const QString& data) {
                                      sent.append({c.id, data});
                                  }};
    ActionRunner runner{console, interpreter};

    // Spins the event loop until the runner reports idle, giving up after 5000 ms with false.
    // Every line after a run's first runs from the event loop, so callers must wait here before
    // checking the calls.
    bool waitIdle()
    {
        return QTest::qWaitFor([this] { return runner.idle(); }, 5000);
    }
};
} // namespace

class TestScript : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a raw line with the upper-cased word and arguments 1..3. An unknown word
    // takes no arguments, and a line without anything after a comma yields an empty word. A
    // missing second LOAD argument repeats the first, so "LOAD,A" gives "A", "A".
    void readsALineAsThePartSays_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected"); // the word, then arguments 1..3

        QTest::newRow("lower case word") << "play,a" << QStringList{"PLAY", "a", "", ""};
        QTest::newRow("missing argument repeats") << "LOAD,A" << QStringList{"LOAD", "A", "A", ""};
        QTest::newRow("no comma") << "PLAY" << QStringList{"", "", "", ""};
        QTest::newRow("nothing after the comma") << "PLAY," << QStringList{"", "", "", ""};
        // The space before B is kept in the argument, not trimmed.
        QTest::newRow("blank kept") << "STOP, B" << QStringList{"STOP", " B", "", ""};
        // Only as many arguments as the word takes are kept: SETOPACITY keeps two, so the 5 is
        // dropped.
        QTest::newRow("extra argument ignored")
            << "SETOPACITY,A,127,5" << QStringList{"SETOPACITY", "A", "127", ""};
        QTest::newRow("three arguments") << "GRID,B,4,3" << QStringList{"GRID", "B", "4", "3"};
        QTest::newRow("unknown word takes none") << "JUMP,A,1" << QStringList{"JUMP", "", "", ""};
        QTest::newRow("empty argument")
            << "SETOPACITY,A," << QStringList{"SETOPACITY", "A", "", ""};
    }
    // The four parsed fields are compared as one list, so a mismatch prints all of them side by
    // side.
    void readsALineAsThePartSays()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        const ScriptLine parsed = ScriptLine::parse(line);
        QCOMPARE((QStringList{parsed.word, parsed.arguments[1], parsed.arguments[2],
                              parsed.arguments[3]}),
                 expected);
    }

    // Each row gives a line and the exact console calls it must cause, in order. The bar rows fit
    // a value turned around its scale. For volume, 80 gives 20 and 150 gives 0. For hue, 40 gives
    // -40, and opacity 0 gives 255.
    void eachLineActsOnTheConsole_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("calls");

        QTest::newRow("play lower case") << "play,a" << QStringList{"resume A"};
        // PLAY falls back to A for an unknown or blank target, while STOP with the same targets
        // makes no call at all.
        QTest::newRow("play unknown target falls back to A") << "PLAY,X" << QStringList{"resume A"};
        QTest::newRow("play blank target falls back to A") << "PLAY, B" << QStringList{"resume A"};
        QTest::newRow("play both") << "PLAY,AB" << QStringList{"resume A", "resume B"};
        QTest::newRow("stop blank target") << "STOP, B" << QStringList{};
        QTest::newRow("stop unknown target") << "STOP,X" << QStringList{};
        // With both players as target, STOP and PAUSE act on B before A.
        QTest::newRow("stop both, B first") << "STOP,AB" << QStringList{"stop B", "stop A"};
        QTest::newRow("pause both without a clip: no seek")
            << "PAUSE,AB" << QStringList{"pause B", "pause A"};
        QTest::newRow("volume both")
            << "SETVOLUME,AB,80" << QStringList{"bar A Volume 20", "bar B Volume 20"};
        QTest::newRow("volume above 100") << "SETVOLUME,A,150" << QStringList{"bar A Volume 0"};
        // The lowest value a 32-bit int holds; the row expects the top of the scale, 100, rather
        // than a wrapped result.
        QTest::newRow("volume at the integer's end")
            << "SETVOLUME,A,-2147483648" << QStringList{"bar A Volume 100"};
        QTest::newRow("opacity") << "SETOPACITY,B,0" << QStringList{"bar B Opacity 255"};
        QTest::newRow("hue") << "SETHUE,A,40" << QStringList{"bar A Hue -40"};
        QTest::newRow("saturation") << "SETSATURATION,A,100" << QStringList{"bar A Saturation 0"};
        QTest::newRow("brightness") << "SETBRIGHTNESS,B,-30" << QStringList{"bar B Brightness 30"};
        QTest::newRow("bar with unknown target") << "SETOPACITY,C,x" << QStringList{};
        QTest::newRow("mute both")
            << "BUTTONCLICK,AB,mute" << QStringList{"click A Mute", "click B Mute"};
        QTest::newRow("unknown button") << "BUTTONCLICK,A,JUMP" << QStringList{};
        // A LOAD click carries the clip code and the console's stage cursor "Main", though the
        // cursor starts on clip 7.
        QTest::newRow("load into B")
            << "LOAD,B,12" << QStringList{"click Load as B on clip 12 stage Main"};
        QTest::newRow("load into both") << "LOAD,AB,12"
                                        << QStringList{"click Load as A on clip 12 stage Main",
                                                       "click Load as B on clip 12 stage Main"};
        // The parser repeats "A" into the code argument, which is not a number, so nothing is
        // clicked.
        QTest::newRow("load of a code that is text") << "LOAD,A" << QStringList{};
        QTest::newRow("load of an unknown clip") << "LOAD,A,99" << QStringList{};
        QTest::newRow("stage by its exact name")
            << "LOADSTAGE,Side,ON" << QStringList{"switch StageActive on on stage Side"};
        // Stage names match exactly: "side" does not find "Side".
        QTest::newRow("stage name is case-sensitive") << "LOADSTAGE,side,ON" << QStringList{};
        QTest::newRow("play after load on")
            << "PLAYAFTERLOAD,ON" << QStringList{"switch PlayAfterLoad on on stage Main"};
        // Text other than ON or OFF leaves the switch "kept" rather than changing it.
        QTest::newRow("play after load, other text")
            << "PLAYAFTERLOAD,MAYBE" << QStringList{"switch PlayAfterLoad kept on stage Main"};
        QTest::newRow("stage active off")
            << "STAGEACTIVE,OFF" << QStringList{"switch StageActive off on stage Main"};
        // GRID first sets the grid size, then clicks Grid for the target on the console's clip
        // cursor. Zero columns, text, or 49 make no call at all, so the size is checked before
        // anything reaches the console.
        QTest::newRow("grid of B")
            << "GRID,B,4,3" << QStringList{"grid 4x3", "click Grid as B on clip 7 stage Main"};
        QTest::newRow("grid of no columns") << "GRID,A,0,3" << QStringList{};
        QTest::newRow("grid of text") << "GRID,A,x,3" << QStringList{};
        QTest::newRow("grid beyond the buttons") << "GRID,A,49,3" << QStringList{};
        QTest::newRow("pattern on both") << "PATTERN,AB,BARS"
                                         << QStringList{"click Bars as A on clip 7 stage Main",
                                                        "click Bars as B on clip 7 stage Main"};
        // The pattern word is matched to the console's own spelling: HGREYSCALE clicks HGrayscale.
        QTest::newRow("pattern word as the Part spells it")
            << "PATTERN,A,HGREYSCALE" << QStringList{"click HGrayscale as A on clip 7 stage Main"};
        QTest::newRow("unknown pattern") << "PATTERN,A,STRIPES" << QStringList{};
        QTest::newRow("reserved word") << "LEDWALL,1,2,3,4,5,6,7" << QStringList{};
        QTest::newRow("unknown connection") << "CONNSEND,9,hello" << QStringList{};
    }
    // Whatever calls a row makes, the console must end at the fixture's starting selection 2, clip
    // cursor 7 and stage "Main". Nothing may go out through the send callback, since no row uses a
    // known connection.
    void eachLineActsOnTheConsole()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, calls);
        Script script;
        script.interpreter.eseguiScript(line);
        QCOMPARE(script.console.calls, calls);
        // Whatever the line did, the console is left as the operator had it.
        QCOMPARE(script.console.selected, 2);
        QCOMPARE(script.console.clipCursor, 7);
        QCOMPARE(script.console.stageCursor, QString("Main"));
        QVERIFY(script.sent.isEmpty());
    }

    void pauseOfBothPutsBWhereAIs()
    {
        Script script;
        // A's position is set to 2 500 000. After both pauses, B is sought there as the last call.
        script.console.positions[0] = 2'500'000;
        script.interpreter.eseguiScript("PAUSE,AB");
        QCOMPARE(script.console.calls, (QStringList{"pause B", "pause A", "seek B 2500000"}));
        // With nothing in Player A, Player B stays where it is.
        Script empty;
        empty.interpreter.eseguiScript("PAUSE,AB");
        QCOMPARE(empty.console.calls, (QStringList{"pause B", "pause A"}));
    }

    void connSendHandsTheTextOver()
    {
        Script script;
        // Connection 3 is registered so that CONNSEND,3 finds it; row "unknown connection" shows
        // an unregistered id sends nothing.
        script.console.connections.insert(3, {3, 3, "127.0.0.1", 1717});
        // Everything after the id, dots and bar included, is handed over untouched as one piece of
        // text.
        script.interpreter.eseguiScript("CONNSEND,3,LOAD.A.12|PLAY.A");
        QCOMPARE(script.sent.size(), 1);
        QCOMPARE(script.sent.first().connection, 3);
        QCOMPARE(script.sent.first().data, QString("LOAD.A.12|PLAY.A"));
    }

    void aLineThatFailsLeavesTheConsoleAsItWas()
    {
        Script script;
        try {
            // Argument 2 is empty, so the integer conversion throws a ScriptError before any
            // console call.
            script.interpreter.eseguiScript("SETOPACITY,A,");
            QFAIL("an empty number was taken");
        } catch (const ScriptError& error) {
            QCOMPARE(error.message(), QString("'' is not a valid integer value"));
        }
        QVERIFY(script.console.calls.isEmpty());

        // A handler that throws in the middle of a LOAD.
        script.console.onClick = [](const QString&) { throw std::runtime_error("broken"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, script.interpreter.eseguiScript("LOAD,A,12"));
        QCOMPARE(script.console.selected, 2);
        QCOMPARE(script.console.clipCursor, 7);
    }

    void theMetersRestOnlyForKnownWords()
    {
        Script script;
        // After a known word console.meters is false. After "PLAY", which parses to no word (see
        // the "no comma" row), it is true.
        script.interpreter.eseguiScript("PLAY,A");
        QVERIFY(!script.console.meters);
        script.interpreter.eseguiScript("PLAY");
        QVERIFY(script.console.meters);
    }

    // Control commands take one integer value. Names are exact, so "volumeA" is unknown. Rows show
    // the mapping: VolumeA 254 gives 0 and 60 gives 70; HueA 0 is clamped to 100 and 128 gives -1;
    // BrightnessB 254 is clamped to -100.
    void theTenControlCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("value");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("opacity") << "OpacityB" << 254 << QStringList{"bar B Opacity 1"};
        QTest::newRow("volume, MIDI 127") << "VolumeA" << 254 << QStringList{"bar A Volume 0"};
        QTest::newRow("volume, MIDI 30") << "VolumeA" << 60 << QStringList{"bar A Volume 70"};
        QTest::newRow("saturation, DMX 255")
            << "SaturationB" << 255 << QStringList{"bar B Saturation 0"};
        QTest::newRow("hue at 0, clamped") << "HueA" << 0 << QStringList{"bar A Hue 100"};
        QTest::newRow("hue, MIDI 64") << "HueA" << 128 << QStringList{"bar A Hue -1"};
        QTest::newRow("brightness, clamped")
            << "BrightnessB" << 254 << QStringList{"bar B Brightness -100"};
        QTest::newRow("names are exact") << "volumeA" << 10 << QStringList{};
        QTest::newRow("unknown") << "SpeedA" << 10 << QStringList{};
    }
    void theTenControlCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, value);
        QFETCH(QStringList, calls);
        Script script;
        // eseguiComando returns true only when the name is known, which is exactly when a console
        // call is expected.
        QCOMPARE(eseguiComando(script.console, command, value), !calls.isEmpty());
        QCOMPARE(script.console.calls, calls);
    }

    void theRunnerRunsTheLinesInOrder()
    {
        Script script;
        // Trailing spaces, tabs, CR and blank lines must not reach the interpreter: the two real
        // lines give exactly two calls.
        script.console.actions.insert(1, "PLAY,A  \r\n\r\nSTOP,B\t\r\n");
        // runAction runs the first line synchronously inside this call. STOP,B only runs once the
        // event loop turns, hence waitIdle before the second check.
        QVERIFY(script.runner.runAction(1, ActionRunner::Source::Pad));
        // The first line runs at once, in the gesture that asked.
        QCOMPARE(script.console.calls, QStringList{"resume A"});
        QVERIFY(script.waitIdle());
        QCOMPARE(script.console.calls, (QStringList{"resume A", "stop B"}));
        QVERIFY(script.console.meters);
    }

    // What the show log is told: each line with its result, and each run refused.
    void everyLineAndRefusalIsReported()
    {
        // Records every reported signal as "source | what | line | result". The expected order
        // shows the OSC and pad refusals arriving between the first and second lines of the DMX
        // run. The LOAD failure ends that run, so STOP,B is never reported. Refusals carry an
        // empty line.
        Script script;
        QStringList reports;
        QObject::connect(
            &script.runner, &ActionRunner::reported, &script.runner,
            [&reports](ActionRunner::Source source, const QString& what, const QString& line,
                       const QString& result) {
                reports.append(
                    QStringList{ActionRunner::sourceName(source), what, line, result}.join(" | "));
            });
        script.console.actions.insert(1, "PLAY,A\r\nLOAD,A,12\r\nSTOP,B");
        // Every click throws, so LOAD,A,12 fails with the exception's text as its result.
        script.console.onClick = [](const QString&) { throw std::runtime_error("broken"); };
        QVERIFY(
            script.runner.runAction(1, ActionRunner::Source::Dmx, "universe 0/0 channel 1 = 255"));
        // Action 1 is still running, so a second request from another source is refused and
        // runAction returns false.
        QVERIFY(!script.runner.runAction(1, ActionRunner::Source::Osc, "from 127.0.0.1:9"));
        QVERIFY(!script.runner.runAction(7, ActionRunner::Source::Pad));
        QVERIFY(script.waitIdle());
        // Turned off only after the DMX run has finished, so the refusal comes from the switch
        // rather than from the running action.
        script.console.activated = false;
        QVERIFY(!script.runner.runAction(1, ActionRunner::Source::Midi, "message 90 3c 7f"));
        QCOMPARE(
            reports,
            (QStringList{
                "DMX | action 1 (universe 0/0 channel 1 = 255) | PLAY,A | ran",
                "OSC | action 1 (from 127.0.0.1:9) |  | refused: it is running or waiting "
                "already",
                "action pad | action 7 |  | refused: there is no such action",
                "DMX | action 1 (universe 0/0 channel 1 = 255) | LOAD,A,12 | failed: broken",
                "MIDI | action 1 (message 90 3c 7f) |  | refused: \"Action activated\" is off"}));
    }

    void linesWithoutAnActionRunTheSameWay()
    {
        Script script;
        // runLines is gated neither by "Action activated" nor by a stored action: the Remote lines
        // run though the switch is off. The blank line is skipped and trailing spaces trimmed.
        script.console.activated = false; // the command server is not an action
        QVERIFY(script.runner.runLines({"PLAY,A", "", "STOP,A  "}, ActionRunner::Source::Remote,
                                       "a line from the command server"));
        QVERIFY(script.waitIdle());
        QCOMPARE(script.console.calls, (QStringList{"resume A", "stop A"}));
        QVERIFY(script.console.meters);
    }

    void noLineRunsWhileAPlayerWaits()
    {
        Script script;
        script.console.actions.insert(1, "PLAY,A\r\nSTOP,B");
        {
            // As inside a player's opening: the event loop runs, the lines wait.
            const PlayerWait wait;
            QVERIFY(script.runner.runAction(1, ActionRunner::Source::Midi));
            QVERIFY(script.runner.runLines({"PAUSE,A"}, ActionRunner::Source::Remote, "message"));
            QTest::qWait(50);
            QCOMPARE(script.console.calls, QStringList{});
        }
        QVERIFY(script.waitIdle());
        // Then the sources take turns.
        QCOMPARE(script.console.calls, (QStringList{"resume A", "pause A", "stop B"}));
    }

    // With "Action activated" off, pads, clip start and end, and MIDI are refused; DMX and the
    // command server still run.
    void actionActivatedGatesThePadClipsAndMidi_data()
    {
        QTest::addColumn<ActionRunner::Source>("source");
        QTest::addColumn<bool>("runs");
        QTest::newRow("pad") << ActionRunner::Source::Pad << false;
        QTest::newRow("clip start") << ActionRunner::Source::ClipStart << false;
        QTest::newRow("clip end") << ActionRunner::Source::ClipEnd << false;
        QTest::newRow("MIDI") << ActionRunner::Source::Midi << false;
        QTest::newRow("DMX") << ActionRunner::Source::Dmx << true;
        QTest::newRow("command server") << ActionRunner::Source::Remote << true;
    }
    void actionActivatedGatesThePadClipsAndMidi()
    {
        QFETCH(ActionRunner::Source, source);
        QFETCH(bool, runs);
        Script script;
        script.console.activated = false;
        script.console.actions.insert(1, "PLAY,A");
        QCOMPARE(script.runner.runAction(1, source), runs);
        QCOMPARE(script.console.calls, runs ? QStringList{"resume A"} : QStringList{});
    }

    // A run asked for while another of its source runs waits for it, never runs inside it;
    // another source's run takes turns with it line by line.
    void aRunWaitsForItsSourceAndSourcesTakeTurns_data()
    {
        QTest::addColumn<ActionRunner::Source>("second");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("the same source")
            << ActionRunner::Source::Pad << QStringList{"click A Cut", "stop A", "pause B"};
        QTest::newRow("a clip's start action")
            << ActionRunner::Source::ClipStart << QStringList{"click A Cut", "pause B", "stop A"};
    }
    void aRunWaitsForItsSourceAndSourcesTakeTurns()
    {
        QFETCH(ActionRunner::Source, second);
        QFETCH(QStringList, calls);
        Script script;
        script.console.actions.insert(1, "BUTTONCLICK,A,CUT\r\nSTOP,A");
        script.console.actions.insert(2, "PAUSE,B");
        // The second run is asked for from inside the first run's first click, so it is requested
        // while that run is still on the call stack.
        script.console.onClick = [&](const QString& call) {
            if (call == "click A Cut")
                QVERIFY(script.runner.runAction(2, second));
        };
        script.runner.runAction(1, ActionRunner::Source::Pad);
        QVERIFY(script.waitIdle());
        QCOMPARE(script.console.calls, calls);
    }

    // A long backlog of one source (a flood of lines over the network) holds another source's
    // cue for one line at most, and each source keeps its order.
    void aBacklogHoldsOnlyItsOwnSource()
    {
        // The flood comes from a single source, Remote, filling the waiting queue to
        // ActionRunner::MaxWaiting while a PlayerWait holds everything. One OSC cue is then added
        // behind it.
        Script script;
        {
            const PlayerWait wait; // the flood waits, as behind a player's opening
            for (int i = 0; i < ActionRunner::MaxWaiting; ++i)
                QVERIFY(script.runner.runLines({QStringLiteral("SETVOLUME,A,%1").arg(i)},
                                               ActionRunner::Source::Remote, "message"));
            QVERIFY(
                script.runner.runLines({"BUTTONCLICK,B,CUT"}, ActionRunner::Source::Osc, "cue"));
        }
        QVERIFY(script.waitIdle());
        const QStringList& calls = script.console.calls;
        // Every queued line ran, none dropped: the flood's lines plus the one click.
        QCOMPARE(calls.size(), ActionRunner::MaxWaiting + 1);
        // The OSC click must come within the first three calls, whatever the length of the Remote
        // backlog.
        QVERIFY2(calls.indexOf("click B Cut") <= 2, qPrintable(calls.mid(0, 4).join(", ")));
        QStringList volumes = calls;
        volumes.removeAll("click B Cut");
        // With the click removed, SETVOLUME,A,i must give "Volume 100-i" at index i, so the Remote
        // lines kept their order: i = 3 gives 97.
        for (int i = 0; i < volumes.size(); ++i)
            QVERIFY2(volumes.at(i) == QStringLiteral("bar A Volume %1").arg(100 - i),
                     qPrintable(volumes.at(i)));
    }

    void anActionThatStartsItselfIsRefused()
    {
        // A start action that dissolves, where the dissolve plays and so starts the action.
        LogCapture log;
        Script script;
        script.console.actions.insert(1, "BUTTONCLICK,A,DISSOLVE");
        // The click handler asks for action 1 again from inside action 1. The request is refused
        // and logged once, so the click happens only once.
        script.console.onClick = [&](const QString&) {
            script.runner.runAction(1, ActionRunner::Source::ClipStart);
        };
        script.runner.runAction(1, ActionRunner::Source::ClipStart);
        QVERIFY(script.waitIdle());
        QCOMPARE(script.console.calls, QStringList{"click A Dissolve"});
        QCOMPARE(log.containing("is running or waiting already").size(), 1);
    }

    void actionsThatStartEachOtherStopAtTheDepthLimit()
    {
        LogCapture log;
        Script script;
        script.console.actions.insert(1, "BUTTONCLICK,A,CUT");
        script.console.actions.insert(2, "BUTTONCLICK,B,CUT");
        // Each click starts the other action through ClipEnd, so the two call each other without
        // end. The runner stops the chain after MaxDepth + 1 clicks and logs "too deep" once.
        script.console.onClick = [&](const QString& call) {
            script.runner.runAction(call.startsWith("click A") ? 2 : 1,
                                    ActionRunner::Source::ClipEnd);
        };
        script.runner.runAction(1, ActionRunner::Source::ClipEnd);
        QVERIFY(script.waitIdle());
        QCOMPARE(script.console.calls.size(), ActionRunner::MaxDepth + 1);
        QCOMPARE(log.containing("too deep").size(), 1);
    }

    void anErrorEndsItsRunAndTheNextRunGoesOn()
    {
        LogCapture log;
        Script script;
        // The middle line has text where SETOPACITY needs an integer, so STOP,A never runs. Action
        // 2, queued behind it from the same source, still runs.
        script.console.actions.insert(1, "PLAY,A\r\nSETOPACITY,A,x\r\nSTOP,A");
        script.console.actions.insert(2, "PAUSE,B");
        QSignalSpy failed(&script.runner, &ActionRunner::failed);
        script.runner.runAction(1, ActionRunner::Source::Pad);
        script.runner.runAction(2, ActionRunner::Source::Pad);
        QVERIFY(script.waitIdle());
        QCOMPARE(script.console.calls, (QStringList{"resume A", "pause B"}));
        QCOMPARE(failed.size(), 1);
        // The failed signal's first argument carries the interpreter's error message.
        QCOMPARE(failed.first().first().toString(), QString("'x' is not a valid integer value"));
        QVERIFY(script.console.meters);
        // The log names the line at which the run stopped.
        QCOMPARE(log.containing("stopped at SETOPACITY,A,x").size(), 1);
    }

    void anActionThatIsGoneRunsNothing()
    {
        LogCapture log;
        Script script;
        script.console.actions.insert(1, "PLAY,A");
        // An id with no stored action returns false, runs nothing and logs the missing id.
        QVERIFY(!script.runner.runAction(5, ActionRunner::Source::ClipEnd));
        QVERIFY(script.console.calls.isEmpty());
        QCOMPARE(log.containing("action 5 which does not exist").size(), 1);
    }
};

// QTEST_GUILESS_MAIN builds only a QCoreApplication, enough here since the script and runner tests
// create no widgets.
QTEST_GUILESS_MAIN(TestScript)
#include "test_script.moc"
