#pragma once

#include "control/position_anchor.h"
#include "control/web_remote_protocol.h"
#include "control/web_remote_settings.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class PlayoutEngine;
class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponder;
class QUrl;
class QWebSocket;

// What the web remote refused, counted since it started.
struct WebRemoteCounters {
    uint64_t missingToken = 0; // a page or socket asked for without a token (401)
    uint64_t wrongToken = 0;   // with a token that is neither of the two (403)
    uint64_t wrongOrigin = 0;  // a socket opened by a page that is not the console's own
    uint64_t full = 0;         // a socket beyond MaximumClients
    uint64_t viewOnly = 0;     // a command from a client with the view-only token
    uint64_t tooLong = 0;
    uint64_t malformed = 0;
    uint64_t unknownType = 0;
    uint64_t missingField = 0;
    uint64_t dropped = 0; // clients that did not read what was sent to them
};

// The web remote's server: the page at "/" and one WebSocket per client at "/ws", both only
// with a token: without one the answer is 401, with a wrong one 403, as it is to a socket
// opened by another site's page; beyond MaximumClients, 503. Every client first gets the whole
// state, then what changed, at most ChangesPerSecond messages a second. The operator's token may
// send commands, which come out as `requested`; the view-only token may only watch. Nothing here
// waits on a client: one that does not read is dropped once MaximumBacklog bytes wait for it.
class WebRemoteServer : public QObject {
    Q_OBJECT
public:
    static constexpr int MaximumClients = 32;
    static constexpr int ChangesPerSecond = 20;
    static constexpr qint64 MaximumBacklog = 1024 * 1024;
    // A client hears something at least this often ({"type":"alive"} when nothing changed),
    // so that a page knows within two seconds that the console is gone.
    static constexpr int AliveMs = 1000;

    explicit WebRemoteServer(const PlayoutEngine& engine, QObject* parent = nullptr);
    ~WebRemoteServer() override;

    // Listens with these settings (none before); the error when it cannot.
    std::optional<QString> start(const WebRemoteSettings& settings);
    void stop();
    bool isRunning() const;
    quint16 port() const { return m_port; }
    int clientCount() const { return int(m_clients.size()); }
    const WebRemoteCounters& counters() const { return m_counters; }

    // The show's lists as the clients show them: "stages", "pad" and "playlist".
    void setLists(const QJsonObject& lists);
    // The console's status line.
    void showStatus(const QString& text);

signals:
    // A command from a client with the operator's token; `peer` is its address.
    void requested(const WebRemoteRequest& request, const QString& peer);

private:
    struct Client;
    enum class Access { Missing, Wrong, View, Operator };
    // Whether a socket asked for may open: the answer to its request when it may not.
    enum class Verdict { Welcome, MissingToken, WrongToken, WrongOrigin, Full };

    Access access(const QString& token) const;
    Verdict admit(const QUrl& url, const QString& origin) const;
    void answerUpgrade(const QHttpServerRequest& request, QHttpServerResponder&& responder);
    void accept();
    void receive(Client& client, const QString& text);
    void sendState(Client& client);
    void refuse(Client& client, const QString& reason);
    void drop(QWebSocket* socket);
    // The clients told when the channel's anchor moved.
    void followPosition(int channel, bool reported = false);
    void changed();
    void flush();
    void send(Client& client, QJsonObject message);
    void keepAlive();
    QJsonObject state() const;
    qint64 now() const { return m_clock.elapsed() + m_clockStartMs; }

    const PlayoutEngine& m_engine;
    std::unique_ptr<QHttpServer> m_http;
    WebRemoteSettings m_settings;
    quint16 m_port = 0;
    std::vector<std::unique_ptr<Client>> m_clients;
    WebRemoteCounters m_counters;
    QJsonObject m_lists;
    QString m_status;
    PositionAnchor m_anchors[2];
    QElapsedTimer m_clock;
    qint64 m_clockStartMs = 0; // the wall clock when m_clock started, ms since 1970
    bool m_flushPosted = false;
    QTimer m_flush; // a client's next turn, when it had its change too recently
    QTimer m_alive;
};
