/*
 * Sends text messages to connections without holding the caller. `send` checks the type, encodes
 * OSC text, counts the send as pending and queues it to a SendWorker living on a thread of its
 * own. The worker keeps one queue per destination, keyed by URL or host:port. TCP and peer sends
 * each open a socket; UDP and OSC share one socket; HTTP uses one network access manager for GET
 * requests. Every send ends in `done`, which keeps the episode counts, lowers the pending count,
 * emits `finished` and starts the next waiting send of that destination.
 */
#include "automation/connection_senders.h"

#include "automation/script_interpreter.h"
#include "control/osc_packet.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <deque>
#include <map>

namespace {
// The values of Connection::tipo that the senders handle; `send` refuses any value outside Tcp to
// Osc.
enum Type { Tcp = 0, Udp = 1, Http = 2, Peer = 3, Osc = 4 };

QString destination(const ConsoleControl::Connection& connection)
{
    // HTTP destinations are keyed by URL, so two HTTP connections with the same URL share one
    // queue and one capacity.
    if (connection.tipo == Http)
        return connection.url;
    return QStringLiteral("%1:%2").arg(connection.host).arg(connection.port);
}

// Why a TCP send failed, in words an operator can act on.
QString tcpFailure(const QTcpSocket& socket)
{
    switch (socket.error()) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("(refused: nothing listens on that port)");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("(host not found)");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("(unreachable: %1)").arg(socket.errorString());
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("(closed by the host before the message was sent)");
    default:
        return QStringLiteral("(%1)").arg(socket.errorString());
    }
}
} // namespace

// Lives on the sender thread: each destination has its own queue, bounded by `capacity`, and
// runs up to `parallel` of its sends at once, so a destination that does not answer holds and
// drops only its own sends. What a destination could not take is logged once an episode: when
// it begins, and with the count when it is over.
class SendWorker : public QObject {
public:
    SendWorker(ConnectionSenders::Limits limits, std::atomic<int>& pending,
               ConnectionSenders& owner)
        : m_limits(limits)
        , m_pending(pending)
        , m_owner(owner)
    {
    }

    void setUserAgent(const QString& agent) { m_userAgent = agent; }

    void take(const ConsoleControl::Connection& connection, const QByteArray& data)
    {
        const QString where = destination(connection);
        Destination& to = m_destinations[where];
        // Both waiting and running sends count toward the capacity. For example, with a capacity
        // of 4, 2 running and 2 waiting, a fifth send is dropped.
        if (int(to.waiting.size()) + to.running >= m_limits.capacity) {
            // Only the first drop of an episode is logged; later drops are only counted.
            if (to.dropped++ == 0)
                qCWarning(automationLog).noquote()
                    << "CONNSEND to" << where << "dropped:" << m_limits.capacity
                    << "sends to it are waiting already; more are dropped until it catches up";
            // The dropped send was counted as pending in `send`, so the count is lowered here.
            --m_pending;
            emit m_owner.dropped(where);
            return;
        }
        to.waiting.push_back({connection, data});
        startWaiting(where, to);
    }

private:
    struct Send {
        ConsoleControl::Connection connection;
        QByteArray data;
    };
    struct Destination {
        std::deque<Send> waiting;
        int running = 0;
        int dropped = 0; // in this episode of a full queue
        int failed = 0;  // in this episode of failures
    };

    void startWaiting(const QString& where, Destination& to)
    {
        // Sends are started until `parallel` of them are running or the queue is empty.
        while (to.running < m_limits.parallel && !to.waiting.empty()) {
            Send send = std::move(to.waiting.front());
            to.waiting.pop_front();
            ++to.running;
            switch (send.connection.tipo) {
            case Tcp:
            case Peer:
                sendTcp(send, where);
                break;
            case Udp:
            case Osc: // the message, written when it was asked for
                sendUdp(send, where);
                break;
            // HTTP is the only other type that passes the check in `send`.
            default:
                sendHttp(send, where);
            }
        }
    }

    void done(bool delivered, const QString& where, const QString& why = {})
    {
        Destination& to = m_destinations[where];
        // Only the first failure of an episode is logged; later failures are counted until a
        // delivery succeeds.
        if (!delivered && to.failed++ == 0)
            qCInfo(automationLog).noquote()
                << "CONNSEND to" << where << "was not delivered" << why
                << "(further failures are counted until a send to it succeeds)";
        if (delivered && to.failed > 0) {
            qCInfo(automationLog).noquote()
                << "CONNSEND to" << where << "delivered again;" << to.failed << "sends had failed";
            to.failed = 0;
        }
        --to.running;
        --m_pending;
        // A drop episode ends when the queue empties, even while sends are still running.
        if (to.dropped > 0 && to.waiting.empty()) {
            qCInfo(automationLog).noquote()
                << "CONNSEND to" << where << "caught up;" << to.dropped << "sends were dropped";
            to.dropped = 0;
        }
        emit m_owner.finished(delivered, where);
        // The slot just freed goes to the next waiting send of the same destination.
        startWaiting(where, to);
    }

    void sendTcp(const Send& send, const QString& where)
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // Timeout, disconnection and error can each fire for one socket. The shared `ended` flag
        // makes finish act only once; `written` tells it whether every byte left.
        auto written = std::make_shared<bool>(false);
        auto ended = std::make_shared<bool>(false);
        const auto finish = [this, socket, where, written, ended](const QString& why) {
            if (*ended)
                return;
            *ended = true;
            // The socket is aborted first, so a late signal from it finds `ended` already set.
            socket->abort();
            socket->deleteLater();
            done(*written, where, *written ? QString() : why);
        };
        // A host that never answers holds no send for ever.
        QTimer::singleShot(m_limits.connectMs, socket, [finish, ms = m_limits.connectMs] {
            finish(QStringLiteral("(timed out: no answer within %1 ms)").arg(ms));
        });
        connect(socket, &QTcpSocket::connected, socket,
                [socket, data = send.data + "\r\n"] { socket->write(data); });
        connect(socket, &QTcpSocket::bytesWritten, socket, [socket, written] {
            // A send counts as delivered only once nothing is left to write. The orderly
            // disconnect then ends in finish with `written` true.
            if (socket->bytesToWrite() == 0) {
                *written = true;
                socket->disconnectFromHost();
            }
        });
        connect(socket, &QTcpSocket::disconnected, socket, [finish] {
            finish(QStringLiteral("(closed by the host before the message was sent)"));
        });
        connect(socket, &QTcpSocket::errorOccurred, socket,
                [finish, socket] { finish(tcpFailure(*socket)); });
        socket->connectToHost(send.connection.host, quint16(send.connection.port));
    }

    void sendUdp(const Send& send, const QString& where)
    {
        // The address is built from the host text without a name lookup, so a host name gives a
        // null address and fails as "not an IP address".
        const QHostAddress address(send.connection.host);
        // One UDP socket is created on first use and shared by every UDP and OSC send.
        if (!m_udp)
            m_udp = new QUdpSocket(this);
        const bool sent = !address.isNull() &&
                          m_udp->writeDatagram(send.data, address, quint16(send.connection.port)) ==
                              send.data.size();
        done(sent, where,
             sent               ? QString()
             : address.isNull() ? QStringLiteral("(not an IP address)")
                                : QStringLiteral("(%1)").arg(m_udp->errorString()));
    }

    void sendHttp(const Send& send, const QString& where)
    {
        if (!m_http)
            m_http = new QNetworkAccessManager(this);
        QNetworkRequest request{QUrl(send.connection.url)};
        const QString scheme = request.url().scheme();
        // Any other scheme fails the send without making a request.
        if (scheme != "http" && scheme != "https") { // never a file or another scheme
            done(false, where, QStringLiteral("(not an HTTP address)"));
            return;
        }
        request.setHeader(QNetworkRequest::UserAgentHeader, m_userAgent);
        request.setRawHeader("Accept", ConnectionSenders::Accept.toLatin1());
        request.setTransferTimeout(m_limits.requestMs);
        const ConsoleControl::Connection& c = send.connection;
        // Basic authorization is added when either the user name or the password is set:
        // "user:password" in UTF-8, then base64.
        if (!c.username.isEmpty() || !c.password.isEmpty())
            request.setRawHeader("Authorization",
                                 "Basic " + (c.username + ':' + c.password).toUtf8().toBase64());
        QNetworkReply* reply = m_http->get(request);
        connect(reply, &QNetworkReply::finished, this, [this, reply, where] {
            reply->deleteLater();
            // The error text is passed even on success; `done` ignores it when the send was
            // delivered.
            done(reply->error() == QNetworkReply::NoError, where, reply->errorString());
        });
    }

    ConnectionSenders::Limits m_limits;
    std::atomic<int>& m_pending;
    ConnectionSenders& m_owner;
    std::map<QString, Destination> m_destinations;
    QUdpSocket* m_udp = nullptr;
    QNetworkAccessManager* m_http = nullptr;
    // Starts as UserAgent until setUserAgent replaces it.
    QString m_userAgent = ConnectionSenders::UserAgent;
};

ConnectionSenders::ConnectionSenders(QObject* parent)
    : ConnectionSenders(Limits{}, parent)
{
}

ConnectionSenders::ConnectionSenders(Limits limits, QObject* parent)
    : QObject(parent)
    , m_limits(limits)
    , m_worker(new SendWorker(limits, m_pending, *this))
{
    m_thread.setObjectName("connection senders");
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once that thread's event loop has ended.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

ConnectionSenders::~ConnectionSenders()
{
    // The thread is stopped and waited for first, because the worker refers to `m_pending` and to
    // this object.
    m_thread.quit();
    m_thread.wait();
}

void ConnectionSenders::setUserAgent(const QString& agent)
{
    // Queued to the worker's thread, so the change takes effect in order with the sends queued
    // before it.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, agent] { worker->setUserAgent(agent); },
        Qt::QueuedConnection);
}

bool ConnectionSenders::send(const ConsoleControl::Connection& connection, const QString& data)
{
    // An unknown type is refused before anything is counted as pending.
    if (connection.tipo < Tcp || connection.tipo > Osc)
        return false;
    QByteArray bytes = data.toUtf8();
    if (connection.tipo == Osc) {
        const auto message = oscMessageFromText(data);
        if (!message) {
            qCWarning(automationLog).noquote()
                << "CONNSEND:" << data << "is no OSC message (\"/address arg arg ...\")";
            return false;
        }
        bytes = *message;
    }
    // Raised here and lowered by the worker when the send is dropped or done.
    ++m_pending;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, connection, bytes] { worker->take(connection, bytes); },
        Qt::QueuedConnection);
    return true;
}
