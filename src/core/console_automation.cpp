/*
 * Builds the console's automation in its constructor, in the order its parts depend on each other:
 * the controls first, then the senders and the script interpreter, the runner that uses both, the
 * show log that follows the runner, and then each input (command server, MIDI, DMX, OSC, web
 * remote, timecode) that turns what it receives into runner calls. Parts made with new get this or
 * the console window as their last constructor argument; the rest are held by unique_ptr. After
 * construction, restore, attach and startOnAir bring the parts up, reload follows a show read
 * again, and stop winds them down at close.
 */
#include "core/console_automation.h"

#include "automation/action_commands.h"
#include "automation/connection_commands.h"
#include "automation/connection_senders.h"
#include "automation/connection_store.h"
#include "automation/remote_command_server.h"
#include "automation/script_interpreter.h"
#include "channels/channel_panel.h"
#include "channels/playback_channels.h"
#include "channels/sound_outputs_command.h"
#include "core/dmx_control.h"
#include "core/main_menu.h"
#include "core/midi_control.h"
#include "core/on_air_state.h"
#include "core/osc_control.h"
#include "core/preferences_page.h"
#include "core/remote_switches.h"
#include "core/show_log.h"
#include "core/show_put_back.h"
#include "core/timecode_control.h"
#include "core/web_remote_control.h"
#include "data/show_database.h"
#include "data/timecode_store.h"
#include "engine/playout_engine.h"
#include "library/library_pages.h"
#include "library/playlists.h"
#include "library/show_check_command.h"
#include "stage/display_screens.h"
#include "ui/action_pad.h"
#include "ui/control_mapper.h"
#include "ui/dataset_grid.h"
#include "ui/show_log_window.h"

#include <QAction>
#include <QMainWindow>
#include <QStatusBar>

ConsoleAutomation::ConsoleAutomation(Parts parts, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_hooks(std::move(hooks))
{
    ShowDatabase& database = parts.database;
    // The controls come first because the interpreter, the runner and every input are handed them
    // by reference.
    m_controls = std::make_unique<ConsoleControls>(
        parts.controls, parts.engine.state(), parts.channels, database,
        ConsoleControls::Hooks{m_hooks.applyClipStage, m_hooks.setLevelMeters});
    m_senders = new ConnectionSenders(this);
    // The interpreter sends a connection's data through m_senders, which is created just above, so
    // it exists before any script can run.
    m_interpreter = std::make_unique<ScriptInterpreter>(
        *m_controls, [this](const ConsoleControl::Connection& connection, const QString& data) {
            m_senders->send(connection, data);
        });
    m_runner = new ActionRunner(*m_controls, *m_interpreter, this);
    // Each failed run goes to showRunError, which chooses between the status line and an error box
    // by the run's source.
    connect(m_runner, &ActionRunner::failed, this, &ConsoleAutomation::showRunError);

    // A problem with the log itself is written as a warning and also shown on the status line.
    m_showLog = new ShowLog(
        parts.settings.path("log"),
        [this](const QString& problem) {
            qWarning().noquote() << problem;
            m_hooks.showStatus(problem);
        },
        this);
    m_showLog->follow(*m_runner);
    QStringList sources;
    // The log window gets the name of each runner source, in this order.
    for (const auto source :
         {ActionRunner::Source::Pad, ActionRunner::Source::ClipStart, ActionRunner::Source::ClipEnd,
          ActionRunner::Source::Midi, ActionRunner::Source::Dmx, ActionRunner::Source::Remote,
          ActionRunner::Source::Osc, ActionRunner::Source::Web, ActionRunner::Source::Timecode})
        sources.append(ActionRunner::sourceName(source));
    m_showLogWindow = new ShowLogWindow(sources, parts.window);
    connect(m_showLog, &ShowLog::added, m_showLogWindow, &ShowLogWindow::append);
    connect(parts.menu.action("File/Show log"), &QAction::triggered, m_showLogWindow, [this] {
        m_showLogWindow->show();
        m_showLogWindow->raise();
    });
    DisplayScreens* screens = &parts.screens;
    // The lambda holds a pointer to the screens, so Check show gets each monitor's rectangle as it
    // is when the check runs, not as it is now.
    const auto monitors = [screens] {
        QList<QRect> areas;
        for (const DisplayScreens::Monitor& m : screens->monitors())
            areas.append(QRect(m.position, QSize(m.width, m.height)));
        return areas;
    };
    new ShowCheckCommand(parts.menu.action("Library/Check show"), database, parts.engine,
                         {m_hooks.askYesNo, m_hooks.showError, monitors}, parts.window);
    new SoundOutputsCommand(parts.menu.action("Options/Sound Outputs"), parts.engine.sound(),
                            parts.settings.path(SoundOutputSettings::FileName), m_hooks.showStatus,
                            parts.window);

    // Each batch of lines from the command server runs as a Remote source, described as "message
    // from " followed by the peer.
    m_server = new RemoteCommandServer(
        [this](const QStringList& commands, const QString& peer) {
            m_runner->runLines(commands, ActionRunner::Source::Remote, "message from " + peer);
        },
        this);
    // After an action is stored, the lists are read again with that clip and action current and
    // the connection left as shown.
    m_actionStore =
        std::make_unique<ActionStore>(database, parts.write, [this](int clip, int action) {
            m_hooks.refreshLists(clip, action, -1);
        });
    PlaybackChannels* channels = &parts.channels;
    m_actionCommands = std::make_unique<ActionCommands>(
        database, *m_actionStore, parts.engine.state(), parts.actionHost,
        [channels](int channel) { channels->panel(channel)->showSaved(); });
    const ReadDataset* actions = &database.dbAzioni;
    // Running from the library does nothing when the actions list is empty; otherwise the current
    // row's id runs as a Pad source.
    parts.library.wireActions(*m_actionCommands, [this, actions] {
        if (!actions->isEmpty())
            m_runner->runAction(int(actions->integer("id")), ActionRunner::Source::Pad);
    });
    m_connectionStore =
        std::make_unique<ConnectionStore>(database, parts.write, [this](int connection) {
            m_hooks.refreshLists(-1, -1, connection);
        });
    m_connectionCommands = new ConnectionCommands(database, *m_connectionStore, *m_senders,
                                                  parts.settings, parts.connectionHost, this);
    parts.library.wireConnections(*m_connectionCommands, parts.menu);

    // Passing -1 for clip, action and connection reads the lists again while keeping what is
    // selected; both maps and the timecode store share it.
    const auto refreshKeepingSelections = [this] { m_hooks.refreshLists(-1, -1, -1); };
    m_midiMap = std::make_unique<ControlMapStore>(ControlMapKind::Midi, database.sMIDI, parts.write,
                                                  refreshKeepingSelections);
    m_dmxMap = std::make_unique<ControlMapStore>(ControlMapKind::Dmx, database.sDMX, parts.write,
                                                 refreshKeepingSelections);
    m_midi = new MidiControl(parts.midiInput, parts.menu, database.rMIDI, *m_runner, *m_controls,
                             {m_hooks.showError, m_hooks.showStatus, m_hooks.selectAction},
                             parts.settings.path(MidiControl::LearntFileName), this);
    m_dmx = new DmxControl(parts.menu, database.rDMX, *m_runner, *m_controls,
                           {m_hooks.showError, m_hooks.selectAction}, this);
    // Compares each stored name, trimmed, with the name as given, and returns the first matching
    // row's id; OSC and the web remote find actions by name through it, and no match gives
    // nullopt.
    const auto actionNamed = [actions](const QString& name) -> std::optional<int> {
        for (int row = 0; row < actions->count(); ++row)
            if (actions->textAt(row, "nome").trimmed() == name)
                return actions->valueAt(row, "id").toInt();
        return std::nullopt;
    };
    m_osc = new OscControl(parts.menu, *m_runner, *m_controls, parts.engine,
                           parts.settings.path(OscSettings::FileName),
                           {m_hooks.showError, actionNamed}, this);
    m_webRemote = new WebRemoteControl(parts.menu, *m_runner, *m_controls, parts.engine, database,
                                       parts.settings.path(WebRemoteSettings::FileName),
                                       {m_hooks.showError, actionNamed}, this);
    m_timecodeStore =
        std::make_unique<TimecodeStore>(database, parts.write, refreshKeepingSelections);
    const ReadDataset* clips = &database.playlist;
    // The timecode hooks give the current clip's code and trimmed title, the current action's id,
    // and an action's trimmed name for an id; an empty list gives nullopt and an unknown id an
    // empty string.
    m_timecode = new TimecodeControl(parts.menu, parts.engine, *m_runner, *m_timecodeStore,
                                     parts.settings.path(TimecodeSettings::FileName),
                                     {m_hooks.showError, m_hooks.showStatus,
                                      [clips]() -> std::optional<std::pair<int, QString>> {
                                          if (clips->isEmpty())
                                              return std::nullopt;
                                          return std::pair(int(clips->integer("codice")),
                                                           clips->text("titolo").trimmed());
                                      },
                                      [actions]() -> std::optional<int> {
                                          if (actions->isEmpty())
                                              return std::nullopt;
                                          return int(actions->integer("id"));
                                      },
                                      [actions](int id) {
                                          for (int row = 0; row < actions->count(); ++row)
                                              if (actions->valueAt(row, "id").toInt() == id)
                                                  return actions->textAt(row, "nome").trimmed();
                                          return QString();
                                      }},
                                     parts.window, this);
    // The remote shows the status line's messages, whoever put them there.
    if (auto* window = qobject_cast<QMainWindow*>(parts.window))
        connect(window->statusBar(), &QStatusBar::messageChanged, m_webRemote,
                &WebRemoteControl::showStatus);

    Playlists* playlists = &parts.playlists;
    // The on-air file is given a way to read the playlists' current destination.
    m_onAir = new OnAirStateFile(
        parts.settings.path(OnAirStateFile::FileName), parts.engine,
        [playlists] { return playlists->destination(); }, this);
    // Put-back runs its lines through the same interpreter and gives the destination back to the
    // playlists.
    m_putBack = std::make_unique<ShowPutBack>(
        *m_controls, parts.engine,
        ShowPutBack::Hooks{m_hooks.askYesNo, m_hooks.showStatus,
                           [this](const QString& line) { m_interpreter->eseguiScript(line); },
                           [playlists](const QString& destination) {
                               playlists->restoreDestination(destination);
                           }});
    LibraryPages* library = &parts.library;
    // The switches reach the command server, MIDI and DMX; their last hook moves focus back to the
    // clip grid.
    m_remoteSwitches = new RemoteSwitches(
        *m_server, parts.preferences, parts.menu, *m_midi, *m_dmx, parts.settings,
        {m_hooks.showError, m_hooks.showStatus, [library] { library->clipGrid()->setFocus(); }},
        this);
}

ConsoleAutomation::~ConsoleAutomation() = default;

void ConsoleAutomation::showRunError(const QString& message, ActionRunner::Source source,
                                     const QString& what)
{
    // Only Pad, ClipStart and ClipEnd runs, and any source not listed below, reach the error box;
    // a run from any other input is reported on the status line.
    switch (source) {
    // A desk, a MIDI controller or the network never stacks boxes on the console mid-show:
    // the status line says it (and the runner's log).
    case ActionRunner::Source::Midi:
    case ActionRunner::Source::Dmx:
    case ActionRunner::Source::Remote:
    case ActionRunner::Source::Osc:
    case ActionRunner::Source::Web:
    case ActionRunner::Source::Timecode:
        // The status text is what the runner named, a colon, then the message: "X" and "Y" give
        // "X: Y".
        m_hooks.showStatus(QStringLiteral("%1: %2").arg(what, message));
        return;
    default:
        m_hooks.showErrorWithoutWaiting(message);
    }
}

void ConsoleAutomation::runClipAction(int id, bool atStart)
{
    m_hooks.selectAction(id); // the ACTIONS grid shows what runs, as for the pad and MIDI
    // The action is selected before it runs, so the grid shows it while it runs.
    m_runner->runAction(id,
                        atStart ? ActionRunner::Source::ClipStart : ActionRunner::Source::ClipEnd);
}

void ConsoleAutomation::restore(ArtNetLibrary* artNet)
{
    m_dmx->setLibrary(artNet);
    m_midi->fillDevices();
    m_remoteSwitches->restore();
    // The braced list evaluates the three restores in order (OSC, web remote, timecode) before any
    // error is looked at, so one input's failure does not keep the others off; each error is
    // logged and shown.
    for (const auto& error : {m_osc->restore(), m_webRemote->restore(), m_timecode->restore()})
        if (error) {
            qWarning().noquote() << *error;
            m_hooks.showStatus(*error);
        }
}

void ConsoleAutomation::attach(ActionPad* pad, ControlMapper* midiMapper, ControlMapper* dmxMapper)
{
    m_pad = pad;
    // A null pad is allowed; only a real pad is reloaded and has its tile clicks wired.
    if (m_pad) {
        m_pad->reload();
        connect(m_pad, &ActionPad::tileClicked, this, [this](int id) {
            m_hooks.selectAction(id); // the tile's action becomes the current one, then runs
            m_runner->runAction(id, ActionRunner::Source::Pad);
        });
    }
    // Kept for reload, which skips a null mapper.
    m_mappers[0] = midiMapper;
    m_mappers[1] = dmxMapper;
    m_midi->setMapper(midiMapper);
    m_dmx->setMapper(dmxMapper);
}

void ConsoleAutomation::startOnAir()
{
    // The put-back is offered the on-air file before that file starts keeping the state.
    m_putBack->offer(*m_onAir);
    m_onAir->start();
}

void ConsoleAutomation::reload()
{
    if (m_pad)
        m_pad->reload();
    for (ControlMapper* mapper : m_mappers)
        if (mapper)
            mapper->reload();
    // Both maps are read again after their editors, then timecode, then the web remote is told so
    // it can send the new lists.
    m_midi->reloadMap();
    m_dmx->reloadMap();
    m_timecode->reload();
    m_webRemote->listsChanged();
}

void ConsoleAutomation::stop()
{
    m_onAir->closeCleanly(); // nothing to put back after a close
    // No more commands arrive from the network once the server stops.
    m_server->stop();
    m_timecode->stop();
    // The receiver closes its socket and ends its thread before the players and windows go.
    m_dmx->setLibrary(nullptr);
}
