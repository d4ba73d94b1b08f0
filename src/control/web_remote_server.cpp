/*
 * Serves the remote's page over HTTP and its socket at /ws, admitting each client by its token and
 * the page's Origin. The engine's signals, setLists and showStatus call changed, which posts one
 * flush at a time. Each flush builds the whole state once and sends each client only the fields
 * that differ from what it was last sent, at most once per 1000 / ChangesPerSecond ms per client,
 * and re-arms m_flush for the clients it held back. Positions go out as anchors (position, at,
 * rate), so a position report causes a change only when its anchor says so. A client whose socket
 * backlog grows too large is cut off, keepAlive sends "alive" to a client sent nothing for a
 * while, and m_counters counts each refusal.
 */
#include "control/web_remote_server.h"

#include "engine/playout_engine.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <climits>

namespace {
// A client's messages may be somewhat over the limit and still be answered with a reason;
// beyond this the socket itself refuses them and closes.
constexpr quint64 LargestMessageRead = 4 * MaximumMessageBytes;

const QByteArray& page()
{
    // Read once, on the first call; a resource that cannot be read leaves it empty, and the route
    // then serves an empty page.
    static const QByteArray html = [] {
        QFile file(":/webremote/web_remote_page.html");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return html;
}

// Compares every character, so that the time taken tells nothing about the token.
bool sameToken(const QString& given, const QString& token)
{
    // An empty configured token never matches, so a token left unset admits no one at its level.
    if (token.isEmpty() || given.size() != token.size())
        return false;
    int difference = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        difference |= given[i].unicode() ^ token[i].unicode();
    return difference == 0;
}

// A browser's page is the console's own when it came from the address the socket was opened
// on. A client that is not a browser sends no Origin and is let in by its token alone.
bool ownOrigin(const QString& origin, const QUrl& socketUrl)
{
    if (origin.isEmpty())
        return true;
    const QUrl page(origin);
    return page.scheme() == "http" &&
           page.host().compare(socketUrl.host(), Qt::CaseInsensitive) == 0 &&
           page.port(80) == socketUrl.port(80);
}
} // namespace

struct WebRemoteServer::Client {
    QWebSocket* socket;
    bool mayAct; // the operator's token
    QString peer;
    QJsonObject sent;                // the state as this client knows it
    // Half of LLONG_MIN, so that the first flush's at - sentAtMs is far over the interval without
    // overflowing.
    qint64 sentAtMs = LLONG_MIN / 2; // the last state or change
    qint64 heardAtMs = 0;            // the last message of any kind
    // Set when the client is aborted for its backlog; send and flush skip it until drop removes
    // it.
    bool gone = false;
};

WebRemoteServer::WebRemoteServer(const PlayoutEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_clockStartMs(QDateTime::currentMSecsSinceEpoch())
{
    m_clock.start();
    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &WebRemoteServer::flush);
    // Ticks four times per AliveMs; a client sent nothing for three quarters of it is sent
    // "alive", so it is sent something roughly every AliveMs.
    m_alive.setInterval(AliveMs / 4);
    connect(&m_alive, &QTimer::timeout, this, &WebRemoteServer::keepAlive);
    // Each of these re-anchors the channel's position before posting a change.
    for (const auto signal : {&PlayoutEngine::clipChanged, &PlayoutEngine::playChanged,
                              &PlayoutEngine::mixChanged, &PlayoutEngine::pictureChanged})
        connect(&engine, signal, this, [this](int channel) {
            followPosition(channel);
            changed();
        });
    // A position report goes through the anchor and posts a change only when the anchor moved.
    connect(&engine, &PlayoutEngine::positionChanged, this,
            [this](int channel) { followPosition(channel, true); });
    connect(&engine, &PlayoutEngine::stageChanged, this, &WebRemoteServer::changed);
}

WebRemoteServer::~WebRemoteServer()
{
    stop();
}

bool WebRemoteServer::isRunning() const
{
    return m_http != nullptr;
}

std::optional<QString> WebRemoteServer::start(const WebRemoteSettings& settings)
{
    stop();
    m_settings = settings;
    // The listener is a child of the HTTP server and goes with it; a failed listen returns before
    // m_http is set, so isRunning stays false after the stop above.
    auto http = std::make_unique<QHttpServer>();
    auto* listener = new QTcpServer(http.get());
    // An empty address listens on every interface.
    const QHostAddress address = settings.address.isEmpty() ? QHostAddress(QHostAddress::Any)
                                                            : QHostAddress(settings.address);
    if (!listener->listen(address, quint16(settings.port)))
        return QStringLiteral("The web remote cannot listen on port %1: %2")
            .arg(settings.port)
            .arg(listener->errorString());
    http->bind(listener);
    http->route("/", [this](const QHttpServerRequest& request) {
        // The page asks for the same token the socket later checks: 401 when none is given, 403
        // when it is wrong.
        switch (access(request.query().queryItemValue("token"))) {
        case Access::Missing:
            ++m_counters.missingToken;
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Unauthorized);
        case Access::Wrong:
            ++m_counters.wrongToken;
            return QHttpServerResponse(QHttpServerResponse::StatusCode::Forbidden);
        case Access::View:
        case Access::Operator:
            break;
        }
        QHttpServerResponse response("text/html; charset=utf-8", page());
        // The address holds the token: it stays out of caches and other sites' logs.
        response.setHeader("Cache-Control", "no-store");
        response.setHeader("Referrer-Policy", "no-referrer");
        return response;
    });
    // Qt's server upgrades a request to a socket only on a route that writes no answer.
    http->route("/ws", [this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        answerUpgrade(request, std::move(responder));
    });
    connect(http.get(), &QHttpServer::newWebSocketConnection, this, &WebRemoteServer::accept);
    // The port actually bound: with port 0 in the settings, the one the system chose.
    m_port = listener->serverPort();
    m_http = std::move(http);
    m_alive.start();
    // Both anchors start from the engine's current state.
    for (const int channel : {1, 2})
        followPosition(channel);
    return std::nullopt;
}

void WebRemoteServer::stop()
{
    for (const auto& client : m_clients) {
        // Disconnected first, so that neither the queued drop nor a message handler runs for a
        // client already cleared.
        client->socket->disconnect(this);
        client->socket->close(QWebSocketProtocol::CloseCodeGoingAway, "the web remote is off");
        client->socket->deleteLater();
    }
    m_clients.clear();
    m_alive.stop();
    m_http.reset();
    m_port = 0;
}

WebRemoteServer::Access WebRemoteServer::access(const QString& token) const
{
    if (token.isEmpty())
        return Access::Missing;
    // The operator token is checked first, so when both tokens are the same the client may act.
    if (sameToken(token, m_settings.token))
        return Access::Operator;
    if (sameToken(token, m_settings.viewToken))
        return Access::View;
    return Access::Wrong;
}

WebRemoteServer::Verdict WebRemoteServer::admit(const QUrl& url, const QString& origin) const
{
    switch (access(QUrlQuery(url).queryItemValue("token"))) {
    case Access::Missing:
        return Verdict::MissingToken;
    case Access::Wrong:
        return Verdict::WrongToken;
    case Access::View:
    case Access::Operator:
        break;
    }
    if (!ownOrigin(origin, url))
        return Verdict::WrongOrigin;
    // Fullness is checked last, so a client with a bad token or origin is told that even when the
    // server is full.
    if (clientCount() >= MaximumClients)
        return Verdict::Full;
    return Verdict::Welcome;
}

void WebRemoteServer::answerUpgrade(const QHttpServerRequest& request,
                                    QHttpServerResponder&& responder)
{
    using Status = QHttpServerResponder::StatusCode;
    Status status = Status::BadRequest;
    // A request to /ws without "Upgrade: websocket" is answered 400.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        switch (admit(request.url(), QString::fromUtf8(request.value("origin")))) {
        case Verdict::Welcome:
            return; // nothing written: the socket server takes the handshake
        case Verdict::MissingToken:
            ++m_counters.missingToken;
            status = Status::Unauthorized;
            break;
        case Verdict::WrongToken:
            ++m_counters.wrongToken;
            status = Status::Forbidden;
            break;
        case Verdict::WrongOrigin:
            ++m_counters.wrongOrigin;
            status = Status::Forbidden;
            break;
        case Verdict::Full:
            ++m_counters.full;
            status = Status::ServiceUnavailable;
            break;
        }
    }
    responder.write(status);
}

void WebRemoteServer::accept()
{
    while (m_http && m_http->hasPendingWebSocketConnections()) {
        // The server gives up the socket, and this object becomes its parent.
        QWebSocket* socket = m_http->nextPendingWebSocketConnection().release();
        socket->setParent(this);
        // Its request was answered already when it is not welcome: it goes once that answer
        // is out.
        if (admit(socket->requestUrl(), socket->origin()) != Verdict::Welcome) {
            // The socket deletes itself once closed; it never enters m_clients, so drop never sees
            // it.
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            continue;
        }
        const bool mayAct =
            access(QUrlQuery(socket->requestUrl()).queryItemValue("token")) == Access::Operator;
        const QString peer =
            QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        // Each Client is held by a unique_ptr, so the pointer the handlers below capture stays
        // valid while the vector grows.
        m_clients.push_back(std::make_unique<Client>(Client{socket, mayAct, peer, {}}));
        Client* added = m_clients.back().get();
        socket->setMaxAllowedIncomingMessageSize(LargestMessageRead);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, added](const QString& text) { receive(*added, text); });
        // Binary messages are counted and refused as malformed; the protocol is text only.
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, added] {
            ++m_counters.malformed;
            refuse(*added, webRemoteRefusalReason(WebRemoteRefusal::Malformed));
        });
        // Queued: a client goes only between two turns of the loop, never inside a send.
        connect(
            socket, &QWebSocket::disconnected, this, [this, socket] { drop(socket); },
            Qt::QueuedConnection);
        // The whole state is the first message a client gets.
        sendState(*added);
    }
}

void WebRemoteServer::receive(Client& client, const QString& text)
{
    // The limit counts UTF-8 bytes, not characters: 30000 characters of three bytes each make
    // 90000 bytes and are refused.
    const auto read = readWebRemoteMessage(text.toUtf8());
    if (const auto* refusal = std::get_if<WebRemoteRefusal>(&read)) {
        switch (*refusal) {
        case WebRemoteRefusal::TooLong:
            ++m_counters.tooLong;
            break;
        case WebRemoteRefusal::Malformed:
            ++m_counters.malformed;
            break;
        case WebRemoteRefusal::UnknownType:
            ++m_counters.unknownType;
            break;
        case WebRemoteRefusal::MissingField:
            ++m_counters.missingField;
            break;
        }
        refuse(client, webRemoteRefusalReason(*refusal));
        return;
    }
    const WebRemoteRequest& request = std::get<WebRemoteRequest>(read);
    // A view-only client may still ask for the whole state again.
    if (request.kind == WebRemoteRequest::Kind::Hello) {
        sendState(client);
        return;
    }
    if (!client.mayAct) {
        ++m_counters.viewOnly;
        refuse(client, "this client may only watch: its token is the view-only one");
        return;
    }
    // The server does not carry out the request; whoever receives requested does, with the
    // client's address for its report.
    emit requested(request, client.peer);
}

void WebRemoteServer::sendState(Client& client)
{
    // The positions as last reported, not as the anchors last said.
    for (const int channel : {1, 2})
        m_anchors[channel - 1].takeReported(m_engine.channel(channel));
    // Posted before the state is built, so the other clients are sent the new anchors as well.
    changed(); // the others hear the new anchors too
    QJsonObject whole = state();
    // sent holds the state before type and operator go in: exactly what flush later compares with
    // state().
    client.sent = whole;
    whole.insert("type", "state");
    whole.insert("operator", client.mayAct);
    send(client, whole);
}

void WebRemoteServer::refuse(Client& client, const QString& reason)
{
    // A refusal does not set sentAtMs, so it never holds back a change.
    send(client, {{"type", "refused"}, {"reason", reason}});
}

void WebRemoteServer::drop(QWebSocket* socket)
{
    const auto found =
        std::find_if(m_clients.begin(), m_clients.end(),
                     [socket](const auto& client) { return client->socket == socket; });
    // A socket no longer listed, for example after stop cleared m_clients, is ignored.
    if (found == m_clients.end())
        return;
    m_clients.erase(found);
    socket->disconnect(this);
    socket->deleteLater();
}

void WebRemoteServer::followPosition(int channel, bool reported)
{
    // Channel 2 uses the second anchor; any other value uses the first.
    PositionAnchor& anchor = m_anchors[channel == 2 ? 1 : 0];
    const ChannelSnapshot& now = m_engine.channel(channel);
    // Either call returns whether the anchor moved; only then is a change posted.
    if (reported ? anchor.reported(now, this->now()) : anchor.follow(now, this->now()))
        changed();
}

void WebRemoteServer::setLists(const QJsonObject& lists)
{
    m_lists = lists;
    changed();
}

void WebRemoteServer::showStatus(const QString& text)
{
    m_status = text;
    changed();
}

void WebRemoteServer::changed()
{
    // With no clients nothing is posted; a client that comes later gets the whole state from
    // sendState.
    if (m_flushPosted || m_clients.empty())
        return;
    m_flushPosted = true;
    QMetaObject::invokeMethod(this, &WebRemoteServer::flush, Qt::QueuedConnection);
}

void WebRemoteServer::flush()
{
    // Cleared first, so that a change made during this flush posts another.
    m_flushPosted = false;
    if (m_clients.empty())
        return;
    const QJsonObject current = state();
    const qint64 at = now();
    constexpr qint64 interval = 1000 / ChangesPerSecond;
    qint64 wait = LLONG_MAX;
    for (const auto& client : m_clients) {
        if (client->gone)
            continue;
        // Held back: wait becomes the soonest moment any such client may be sent again. With an
        // interval of 100 ms and a send 30 ms ago, that is 70 ms.
        if (at - client->sentAtMs < interval) {
            wait = std::min(wait, interval - (at - client->sentAtMs));
            continue;
        }
        QJsonObject change = changedFields(client->sent, current);
        // A client with nothing new is sent nothing and keeps its sentAtMs.
        if (change.isEmpty())
            continue;
        change.insert("type", "change");
        send(*client, change);
        client->sent = current;
    }
    // The timer is restarted only when it is idle or due later than needed, so an earlier timeout
    // is kept.
    if (wait != LLONG_MAX && (!m_flush.isActive() || m_flush.remainingTime() > wait))
        m_flush.start(int(wait));
}

void WebRemoteServer::send(Client& client, QJsonObject message)
{
    if (client.gone)
        return;
    // The aborted socket's disconnected signal later runs the queued drop, which removes the
    // client.
    if (client.socket->bytesToWrite() > MaximumBacklog) {
        // It does not read: it goes, and the others and the console never wait for it.
        ++m_counters.dropped;
        client.gone = true;
        client.socket->abort();
        return;
    }
    const qint64 at = now();
    message.insert("time", at);
    const QString type = message.value("type").toString();
    // Only state and change messages count toward the interval; alive and refused do not.
    if (type == QLatin1String("state") || type == QLatin1String("change"))
        client.sentAtMs = at;
    // Set on every message sent, so keepAlive measures the time since the server last sent this
    // client anything.
    client.heardAtMs = at;
    client.socket->sendTextMessage(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void WebRemoteServer::keepAlive()
{
    const qint64 at = now();
    for (const auto& client : m_clients)
        if (at - client->heardAtMs >= AliveMs - m_alive.interval())
            send(*client, {{"type", "alive"}});
}

QJsonObject WebRemoteServer::state() const
{
    // One snapshot, so both channels, the stage and the lists describe the same moment.
    const ShowSnapshot show = m_engine.snapshot();
    QJsonObject channels;
    for (const int channel : {1, 2}) {
        QJsonObject json = channelJson(show, channel);
        const PositionAnchor& anchor = m_anchors[channel - 1];
        // The anchor's position, moment and rate replace the ones channelJson gave.
        json.insert("position", anchor.position);
        json.insert("at", anchor.atMs);
        json.insert("rate", anchor.rate);
        channels.insert(channel == 1 ? "A" : "B", json);
    }
    // The lists' keys sit at the top level; channels, stage and status overwrite any keys of the
    // same name there.
    QJsonObject state = m_lists;
    state.insert("channels", channels);
    state.insert("stage", show.stage);
    state.insert("status", m_status);
    return state;
}
