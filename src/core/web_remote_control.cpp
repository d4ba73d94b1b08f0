/*
 * Connects the console's web remote menu entries to a WebRemoteServer, keeps the settings file's
 * active flag in step with whether the server listens, and turns client requests into runner calls
 * or fader moves. Requests come in through the server's requested signal to take, which queues
 * them and posts a single deliver call; deliver holds the queue while PlayerWait is active, then
 * runs each command in the order it came. lists builds the JSON of stages, action pad and shown
 * playlist that the server is given, caching JPEG thumbnails by clip. A one-second timer, running
 * only while serving, logs how many refusals of each kind the server counted since the last tick.
 */
#include "core/web_remote_control.h"

#include "automation/action_runner.h"
#include "automation/fader_levels.h"
#include "core/main_menu.h"
#include "data/show_database.h"
#include "shared/player_wait.h"
#include "ui/web_remote_dialog.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QMessageBox>

namespace {
Q_LOGGING_CATEGORY(webLog, "quillon.web")

// How soon commands are looked at again while a player opens or stops a file.
constexpr int RetryMs = 5;
} // namespace

// The engine goes only to the server. The menu starts unchecked with Configuration disabled and
// the refusal timer stopped, until restore or activate gets the server listening.
WebRemoteControl::WebRemoteControl(MainMenu& menu, ActionRunner& runner, ConsoleControl& controls,
                                   const PlayoutEngine& engine, const ShowDatabase& database,
                                   QString settingsPath, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_runner(runner)
    , m_controls(controls)
    , m_database(database)
    , m_settingsPath(std::move(settingsPath))
    , m_hooks(std::move(hooks))
    , m_server(engine)
{
    // setActive takes the bool that triggered carries, so the same entry switches on and off.
    connect(m_menu.webRemoteActive(), &QAction::triggered, this, &WebRemoteControl::setActive);
    connect(m_menu.webRemoteConfiguration(), &QAction::triggered, this,
            &WebRemoteControl::showConfig);
    // Every request the server passes on goes through take, so fader merging and the PlayerWait
    // hold apply to all of them.
    connect(&m_server, &WebRemoteServer::requested, this, &WebRemoteControl::take);
    m_refusalLog.setInterval(1000);
    connect(&m_refusalLog, &QTimer::timeout, this, &WebRemoteControl::logRefusals);
    showActive(false);
}

// Configuration is enabled only while serving, and refusals are logged only then.
void WebRemoteControl::showActive(bool on)
{
    m_menu.webRemoteActive()->setChecked(on);
    m_menu.webRemoteConfiguration()->setEnabled(on);
    if (on)
        m_refusalLog.start();
    else
        m_refusalLog.stop();
}

// Clients get the lists as soon as the server listens. On failure the menu shows off, whatever it
// showed before.
std::optional<QString> WebRemoteControl::listen(const WebRemoteSettings& settings)
{
    const auto error = m_server.start(settings);
    if (!error)
        m_server.setLists(lists());
    showActive(!error); // shown as it is: not serving
    return error;
}

// Switching off stops the server, then rewrites the file with only active cleared, keeping the
// token and other settings. A failed write is only logged, because the server is already off.
void WebRemoteControl::setActive(bool on)
{
    if (on) {
        if (const auto error = activate())
            m_hooks.showError(*error);
        return;
    }
    m_server.stop();
    showActive(false);
    WebRemoteSettings settings = WebRemoteSettings::load(m_settingsPath);
    settings.active = false;
    if (!settings.save(m_settingsPath))
        qCWarning(webLog).noquote()
            << "The web remote's settings cannot be written to" << m_settingsPath;
}

// active is saved as the outcome of listen, so the file says on only when listening worked. When
// the write also fails, its message is returned instead of the listen error.
std::optional<QString> WebRemoteControl::activate()
{
    WebRemoteSettings settings = WebRemoteSettings::load(m_settingsPath);
    settings.makeTokenWhenMissing();
    const auto error = listen(settings);
    settings.active = !error;
    if (!settings.save(m_settingsPath))
        return "The web remote's settings cannot be written to " + m_settingsPath;
    return error;
}

// A file saying off, or one with no token, starts nothing. restore never writes the file.
std::optional<QString> WebRemoteControl::restore()
{
    const WebRemoteSettings settings = WebRemoteSettings::load(m_settingsPath);
    if (!settings.active || settings.token.isEmpty())
        return std::nullopt;
    return listen(settings); // the file keeps saying on: the next start tries again
}

// Does nothing unless the server is running, which matches Configuration being enabled only then.
// The dialog starts from the saved settings, and the server listens with the new ones even when
// saving them failed.
void WebRemoteControl::showConfig()
{
    if (!m_server.isRunning())
        return;
    WebRemoteDialog dialog(m_server, QApplication::activeWindow());
    const auto settings = dialog.ask(WebRemoteSettings::load(m_settingsPath));
    if (!settings)
        return;
    if (!settings->save(m_settingsPath))
        QMessageBox::warning(QApplication::activeWindow(), "Web Remote Configuration",
                             "The settings cannot be written to " + m_settingsPath);
    // Serving again with the new settings: a client with an old token is let go.
    if (const auto error = listen(*settings))
        QMessageBox::warning(QApplication::activeWindow(), "Web Remote Configuration", *error);
}

// While off, nothing is sent; listen sends fresh lists when the server starts.
void WebRemoteControl::listsChanged()
{
    if (m_server.isRunning())
        m_server.setLists(lists());
}

// Reads the three datasets by their stored column names. length is duratams divided by 1e6, so
// 90,000,000 becomes 90.0.
QJsonObject WebRemoteControl::lists()
{
    QJsonArray stages;
    const ReadDataset& stageRows = m_database.layoutdb1;
    for (int row = 0; row < stageRows.count(); ++row)
        stages.append(stageRows.textAt(row, "nome").trimmed());
    QJsonArray pad;
    const ReadDataset& actions = m_database.dbAzioni;
    for (int row = 0; row < actions.count(); ++row)
        pad.append(QJsonObject{{"id", actions.valueAt(row, "id").toInt()},
                               {"name", actions.textAt(row, "nome").trimmed()}});
    QJsonArray clips;
    const ReadDataset& clipRows = m_database.playlist;
    QHash<int, std::pair<QByteArray, QString>> shown;
    for (int row = 0; row < clipRows.count(); ++row) {
        const int clip = clipRows.valueAt(row, "codice").toInt();
        clips.append(QJsonObject{
            {"clip", clip},
            {"title", clipRows.textAt(row, "titolo").trimmed()},
            {"length", clipRows.valueAt(row, "duratams").toLongLong() / 1e6}, // microseconds
            {"thumbnail", thumbnail(clip, clipRows.valueAt(row, "frame").toByteArray())}});
        // thumbnail has just stored this clip's entry, so it is copied here; clips gone from the
        // playlist are not copied and drop out below.
        shown.insert(clip, m_thumbnails.value(clip));
    }
    m_thumbnails = shown; // only the shown playlist's pictures are kept
    return {{"stages", stages},
            {"pad", pad},
            {"playlist", QJsonObject{{"name", m_database.shownPlaylist()}, {"clips", clips}}}};
}

// The cache is used only when the clip's picture bytes are identical to those last seen. Otherwise
// the picture is decoded and saved again as JPEG at quality 80 in a data URL. A picture that
// cannot be decoded gives an empty URL, which is cached too, so it is not decoded again until its
// bytes change.
QString WebRemoteControl::thumbnail(int clip, const QByteArray& picture)
{
    const auto known = m_thumbnails.constFind(clip);
    if (known != m_thumbnails.constEnd() && known->first == picture)
        return known->second;
    QString url;
    const QImage image = QImage::fromData(picture);
    if (!image.isNull()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 80);
        url = "data:image/jpeg;base64," + QString::fromLatin1(jpeg.toBase64());
    }
    m_thumbnails.insert(clip, {picture, url});
    return url;
}

// A fader request for the same channel and fader name as one still waiting only updates that one's
// value, keeping its place. Moves of 0.2, 0.5 and 0.7 before delivery leave a single command with
// 0.7. Other kinds are always appended, duplicates included.
void WebRemoteControl::take(const WebRemoteRequest& request, const QString& peer)
{
    if (request.kind == WebRemoteRequest::Kind::Fader) {
        for (Command& waiting : m_waiting)
            if (waiting.request.kind == WebRemoteRequest::Kind::Fader &&
                waiting.request.channel == request.channel &&
                waiting.request.text == request.text) {
                waiting.request.value = request.value; // the latest value wins
                return;
            }
    }
    m_waiting.append({request, peer});
    // The flag keeps a single deliver call pending; deliver clears it once it actually runs.
    if (!m_deliveryPosted) {
        m_deliveryPosted = true;
        QMetaObject::invokeMethod(this, &WebRemoteControl::deliver, Qt::QueuedConnection);
    }
}

void WebRemoteControl::deliver()
{
    // While retrying, m_deliveryPosted stays true, so take keeps queueing without posting another
    // call.
    if (PlayerWait::active()) { // the commands wait until the player is done
        QTimer::singleShot(RetryMs, this, &WebRemoteControl::deliver);
        return;
    }
    m_deliveryPosted = false;
    // The queue is taken whole before running. Commands arriving while these run go to a fresh
    // queue, and take posts a new deliver for them.
    const QList<Command> commands = std::exchange(m_waiting, {});
    for (const Command& command : commands) {
        // The rest of this batch is dropped once the server has stopped.
        if (!m_server.isRunning()) // switched off by a command's action
            return;
        // One command's exception is logged with its client, and the following commands still run.
        try {
            run(command);
        } catch (const std::exception& error) {
            qCWarning(webLog).noquote() << "Web remote" << command.peer << ":" << error.what();
        }
    }
}

void WebRemoteControl::run(const Command& command)
{
    const WebRemoteRequest& request = command.request;
    switch (request.kind) {
    case WebRemoteRequest::Kind::Script:
        // The script text holds several lines separated by '|', each passed to the runner as its
        // own line.
        m_runner.runLines(request.text.split('|'), ActionRunner::Source::Web,
                          "message from " + command.peer);
        return;
    case WebRemoteRequest::Kind::Action:
        // The action is looked up by name through the hook; an unknown name is only logged.
        if (const auto id = m_hooks.actionNamed(request.text))
            m_runner.runAction(*id, ActionRunner::Source::Web, "from " + command.peer);
        else
            qCWarning(webLog).noquote()
                << QStringLiteral("Web remote %1: there is no action \"%2\"")
                       .arg(command.peer, request.text);
        return;
    case WebRemoteRequest::Kind::Fader:
        if (!setFaderLevel(m_controls, request.channel, request.text, request.value, true))
            qCWarning(webLog).noquote() << QStringLiteral("Web remote %1: there is no fader \"%2\"")
                                               .arg(command.peer, request.text);
        return;
    case WebRemoteRequest::Kind::Hello: // answered by the server
        return;
    }
}

// The server's counters only grow, so each tick logs the difference from the counts last logged,
// per kind. If missingToken was 7 and is now 10, the log says "3 requests without a token refused
// in the last second". Kinds with no new refusals are not logged.
void WebRemoteControl::logRefusals()
{
    const WebRemoteCounters now = m_server.counters();
    const struct {
        uint64_t WebRemoteCounters::*counter;
        const char* what;
    } kinds[] = {{&WebRemoteCounters::missingToken, "requests without a token refused"},
                 {&WebRemoteCounters::wrongToken, "requests with a wrong token refused"},
                 {&WebRemoteCounters::wrongOrigin, "sockets from another site's page refused"},
                 {&WebRemoteCounters::full, "clients beyond 32 refused"},
                 {&WebRemoteCounters::viewOnly, "commands from the view-only token refused"},
                 {&WebRemoteCounters::tooLong, "messages longer than 64 KB refused"},
                 {&WebRemoteCounters::malformed, "messages that are not JSON objects refused"},
                 {&WebRemoteCounters::unknownType, "messages of unknown types refused"},
                 {&WebRemoteCounters::missingField, "messages lacking a field refused"},
                 {&WebRemoteCounters::dropped, "clients dropped for not reading"}};
    for (const auto& kind : kinds) {
        const uint64_t more = now.*kind.counter - m_logged.*kind.counter;
        if (more > 0)
            qCWarning(webLog).noquote()
                << QStringLiteral("Web remote: %1 %2 in the last second").arg(more).arg(kind.what);
    }
    m_logged = now;
}
