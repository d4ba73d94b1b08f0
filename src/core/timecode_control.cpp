/*
 * Runs the console's timecode: the incoming source read by m_receiver, MTC and LTC outputs that
 * follow one channel's clip, cues that fire actions, and the status-bar display. start opens the
 * outputs, then the receiver, then the tick timer, and stop closes them all; activate and
 * deactivate also save the active flag. tick, driven by the timer and the receiver, sets the
 * engine's timecode, runs the cues due and feeds m_follow. The engine's position and play changes
 * drive sendOut. reload turns the store's cue and clip-start texts into frame counts at the
 * current rate.
 */
#include "core/timecode_control.h"

#include "automation/action_runner.h"
#include "core/main_menu.h"
#include "data/database_error.h"
#include "data/timecode_store.h"
#include "engine/playout_engine.h"
#include "media/sound_output.h"
#include "ui/text_prompt.h"
#include "ui/timecode_cues_dialog.h"
#include "ui/timecode_dialog.h"

#include <QAction>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <cmath>

namespace {
Q_LOGGING_CATEGORY(timecodeLog, "quillon.timecode")
}

TimecodeControl::TimecodeControl(MainMenu& menu, PlayoutEngine& engine, ActionRunner& runner,
                                 TimecodeStore& store, QString settingsPath, Hooks hooks,
                                 QWidget* window, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_engine(engine)
    , m_runner(runner)
    , m_store(store)
    , m_settingsPath(std::move(settingsPath))
    , m_hooks(std::move(hooks))
    , m_window(window)
    , m_settings(TimecodeSettings::load(m_settingsPath))
    , m_follow(engine)
    , m_display(new QLabel)
{
    m_display->setObjectName("timecodeDisplay");
    m_display->setMinimumWidth(220);
    if (auto* main = qobject_cast<QMainWindow*>(window))
        main->statusBar()->addPermanentWidget(m_display);
    connect(m_menu.action("Communications/Timecode Active"), &QAction::triggered, this,
            &TimecodeControl::setActive);
    connect(m_menu.action("Communications/Timecode Configuration"), &QAction::triggered, this,
            &TimecodeControl::showConfig);
    connect(m_menu.action("Communications/Timecode Cues"), &QAction::triggered, this,
            &TimecodeControl::showCues);
    connect(m_menu.action("Library/Clip timecode start"), &QAction::triggered, this,
            &TimecodeControl::askClipStart);
    connect(&m_engine, &PlayoutEngine::timecodeChanged, this, &TimecodeControl::showTimecode);
    // Each reported position stamps the follow with the steady clock and sends the outputs a
    // reported frame, while a play change sends an unreported one; sendOut treats the two apart.
    connect(&m_engine, &PlayoutEngine::positionChanged, this, [this](int channel) {
        m_follow.positionReported(channel, MtcOutput::steadyMicroseconds());
        sendOut(channel, true);
    });
    connect(&m_engine, &PlayoutEngine::playChanged, this,
            [this](int channel) { sendOut(channel, false); });
    connect(&m_receiver, &TimecodeReceiver::received, this, &TimecodeControl::tick);
    m_tick.setInterval(TickMs);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &TimecodeControl::tick);
    // The menu starts unticked, and restore ticks it when the settings say on.
    m_menu.action("Communications/Timecode Active")->setChecked(false);
    showTimecode();
}

TimecodeControl::~TimecodeControl() = default;

std::optional<QString> TimecodeControl::restore()
{
    // Cues and clip starts are read even when timecode stays off, so the cues dialog shows them.
    reload();
    if (!m_settings.active)
        return std::nullopt;
    return start(); // the file keeps saying on: the next start tries again
}

std::optional<QString> TimecodeControl::start()
{
    // Everything is closed first, so start can also restart a running timecode, as after a
    // configuration change.
    stop();
    if (m_settings.outChannel != 0) {
        // Out is on top of in: an output that cannot be had is said, and the rest goes on.
        m_mtcOut.setRate(m_settings.rate);
        // The MTC output is always opened when a channel goes out, and LTC only when a device is
        // named.
        for (const auto& error :
             {m_mtcOut.open(), m_settings.ltcOutput.isEmpty()
                                   ? std::nullopt
                                   : m_ltcOut.open(m_settings.ltcOutput, m_settings.rate)})
            if (error) {
                qCWarning(timecodeLog).noquote() << *error;
                m_hooks.showStatus(*error);
            }
        // Brings the outputs in step with the channel now: an empty or stopped channel silences
        // them and a paused one sends its frame, while a playing one waits for its next position
        // report.
        sendOut(m_settings.outChannel, false);
    }
    // After the outputs: a console may listen to its own timecode.
    if (auto error = m_receiver.start(m_settings)) {
        // A receiver that cannot start closes the outputs just opened and leaves the menu
        // unticked.
        stop();
        return error;
    }
    m_follow.setChannel(m_settings.followChannel);
    m_follow.setFramesPerSecond(framesPerSecond(m_settings.rate));
    reload();
    m_menu.action("Communications/Timecode Active")->setChecked(true);
    if (m_receiver.isRunning()) // with no source, only the clip clock goes out
        m_tick.start();
    tick();
    return std::nullopt;
}

std::optional<QString> TimecodeControl::activate()
{
    const auto error = start();
    // The flag is saved only after a successful start and only when it changes; a failed save is
    // logged, not shown.
    if (!error && !m_settings.active) {
        m_settings.active = true;
        if (!m_settings.save(m_settingsPath))
            qCWarning(timecodeLog).noquote()
                << "The timecode settings cannot be written to" << m_settingsPath;
    }
    return error;
}

void TimecodeControl::stop()
{
    m_tick.stop();
    m_receiver.stop();
    m_mtcOut.close();
    m_ltcOut.close();
    m_follow.setChannel(0);
    m_menu.action("Communications/Timecode Active")->setChecked(false);
    m_engine.setTimecode({});
}

void TimecodeControl::deactivate()
{
    stop();
    // The flag is saved only when it was on, and a failed save goes unreported here.
    if (m_settings.active) {
        m_settings.active = false;
        m_settings.save(m_settingsPath);
    }
}

void TimecodeControl::setActive(bool on)
{
    if (!on) {
        deactivate();
        return;
    }
    if (const auto error = activate())
        m_hooks.showError(*error);
}

void TimecodeControl::showConfig()
{
    TimecodeDialog dialog(m_window);
    const auto edited = dialog.ask(m_settings, m_receiver.midiPorts(),
                                   TimecodeReceiver::soundInputs(), SoundOutput::deviceNames());
    if (!edited)
        return;
    // The menu's check, not the saved flag, says whether timecode runs now. The edited settings
    // keep that state, so configuring never switches timecode on or off.
    const bool wasActive = m_menu.action("Communications/Timecode Active")->isChecked();
    m_settings = *edited;
    m_settings.active = wasActive;
    if (!m_settings.save(m_settingsPath))
        QMessageBox::warning(m_window, "Timecode Configuration",
                             "The settings cannot be written to " + m_settingsPath);
    // A running timecode is restarted so the new settings take effect.
    if (wasActive)
        if (const auto error = start())
            QMessageBox::warning(m_window, "Timecode Configuration", *error);
}

void TimecodeControl::reload()
{
    QList<TimecodeCue> cues;
    QHash<int, int64_t> starts;
    m_cueActions.clear();
    try {
        // Cue texts that do not parse at the current rate are skipped. On a read error, the lists
        // set below hold only what was read before it.
        for (const TimecodeStore::Cue& cue : m_store.cues())
            if (const auto label = parseTimecode(cue.timecode, m_settings.rate)) {
                cues.append({cue.id, frameCount(*label, m_settings.rate), cue.action});
                m_cueActions.insert(cue.id, cue.action);
            }
        const QHash<int, QString> texts = m_store.clipStarts();
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            if (const auto label = parseTimecode(it.value(), m_settings.rate))
                starts.insert(it.key(), frameCount(*label, m_settings.rate));
    } catch (const DatabaseError& error) {
        qCWarning(timecodeLog).noquote() << "The show's timecode cannot be read:" << error.what();
    }
    m_cues.setCues(cues);
    m_follow.setClipStarts(starts);
    if (m_cuesDialog)
        m_cuesDialog->reload();
}

void TimecodeControl::tick()
{
    // With no receiver the engine's timecode is cleared, which empties the display.
    if (!m_receiver.isRunning()) {
        m_engine.setTimecode({});
        return;
    }
    const int64_t nowUs = MtcOutput::steadyMicroseconds();
    const TimecodeLock::Now now = m_receiver.at(nowUs);
    // The fractional frame is floored, so frame 1499.7 is labelled as frame 1499.
    const Timecode label = timecodeAt(int64_t(std::floor(now.frame)), m_settings.rate);
    m_engine.setTimecode({timecodeText(label, m_settings.rate), lockStateWord(now.state)});
    // Each cue that advance hands back runs its action once, reported as "cue <id> at <label>".
    for (const TimecodeCue& cue : m_cues.advance(now.frame, now.running, now.timeline))
        m_runner.runAction(
            cue.action, ActionRunner::Source::Timecode,
            QStringLiteral("cue %1 at %2")
                .arg(cue.id)
                .arg(timecodeText(timecodeAt(cue.frame, m_settings.rate), m_settings.rate)));
    m_follow.follow(now, nowUs);
}

void TimecodeControl::showTimecode()
{
    const TimecodeSnapshot& timecode = m_engine.snapshot().timecode;
    m_display->setText(timecode.text.isEmpty()
                           ? QString()
                           : QStringLiteral("TC %1  %2").arg(timecode.text, timecode.lock));
}

void TimecodeControl::sendOut(int channel, bool reported)
{
    // Only the configured output channel goes out, and only while MTC or LTC is open.
    if (channel != m_settings.outChannel || (!m_mtcOut.isOpen() && !m_ltcOut.isOpen()))
        return;
    const ChannelSnapshot& c = m_engine.channel(channel);
    if (c.clip < 0 || c.play == ChannelPlay::Stopped) {
        m_mtcOut.silence();
        m_ltcOut.silence();
        return;
    }
    const bool running = c.play == ChannelPlay::Playing;
    if (running && !reported)
        return; // "PLAY" shows at once; the clock runs from the first picture that moves
    const double fps = framesPerSecond(m_settings.rate);
    // The position is in microseconds: at 25 fps, 2,000,000 plus an offset of 10 frames gives
    // frame 60. A negative position counts as 0.
    const double frame =
        double(std::max<qint64>(c.position, 0)) * fps / 1e6 + double(m_settings.offsetFrames);
    const int64_t nowUs = MtcOutput::steadyMicroseconds();
    m_mtcOut.follow(frame, nowUs, running);
    if (m_ltcOut.isOpen())
        m_ltcOut.follow(frame, nowUs, running);
}

QString TimecodeControl::incomingLabel()
{
    if (!m_receiver.isRunning())
        return {};
    const TimecodeLock::Now now = m_receiver.at(MtcOutput::steadyMicroseconds());
    if (now.timeline == 0)
        return {};
    return timecodeText(timecodeAt(int64_t(std::floor(now.frame)), m_settings.rate),
                        m_settings.rate);
}

void TimecodeControl::showCues()
{
    // The dialog is made once and kept; later calls reload it and raise it.
    if (!m_cuesDialog) {
        // The parser holds a pointer to m_settings.rate, so it uses whatever rate the settings
        // hold when it runs, also after showConfig replaces them.
        const TimecodeRate* rate = &m_settings.rate;
        m_cuesDialog = new TimecodeCuesDialog(
            m_store,
            {[this] { return incomingLabel(); }, m_hooks.currentAction, m_hooks.actionName,
             [rate](const QString& typed) -> std::optional<QString> {
                 const auto label = parseTimecode(typed.trimmed(), *rate);
                 return label ? std::optional(timecodeText(*label, *rate)) : std::nullopt;
             },
             m_hooks.showError},
            m_window);
    }
    m_cuesDialog->reload();
    m_cuesDialog->show();
    m_cuesDialog->raise();
}

void TimecodeControl::askClipStart()
{
    // currentClip gives an id and a name, and with no clip nothing is asked.
    const auto clip = m_hooks.currentClip();
    if (!clip)
        return;
    QString current;
    try {
        current = m_store.clipStarts().value(clip->first);
    } catch (const DatabaseError&) {
        // Asked as if it had none: the write says what is wrong.
    }
    TextPrompt prompt(m_window);
    const auto typed = prompt.ask(
        QStringLiteral("Timecode start of \"%1\" (empty: none)").arg(clip->second), current);
    if (!typed)
        return;
    const QString text = typed->trimmed();
    const auto label = parseTimecode(text, m_settings.rate);
    // Empty text clears the start. Anything else must parse at the current rate, and it is stored
    // in the rate's own written form.
    if (!text.isEmpty() && !label) {
        m_hooks.showError(
            QStringLiteral("\"%1\" is not a timecode (as in 01:00:00:00).").arg(text));
        return;
    }
    // Only a successful write reloads, so that m_follow gets the new start.
    if (m_store.setClipStart(clip->first,
                             label ? timecodeText(*label, m_settings.rate) : QString()))
        reload();
}
