/*
 * Tries one stored connection on the event loop: an HTTP GET, a UDP datagram watched for a
 * refusal, or a TCP connect, chosen by the connection's type. The result arrives later through the
 * `Done` callback, except that an HTTP address without an http or https scheme is reported at
 * once, inside `start`. For sockets, `once` wraps the callback so that whichever of the connected,
 * error or timer paths fires first is the only one reported. That same call aborts the socket and
 * schedules its deletion. Sockets are children of the trial until then.
 */
#include "automation/connection_trial.h"

#include "automation/connection_senders.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <cerrno>
#include <memory>
#include <sys/socket.h>
#include <utility>

namespace {
// Tells once, whichever of the socket's signals and the time-out comes first, and lets the
// socket go.
ConnectionTrial::Done once(QAbstractSocket* socket, ConnectionTrial::Done done)
{
    // The flag is shared by every copy of the returned lambda, since each signal connection holds
    // its own copy. `exchange` returns the old value, so only the first call gets through.
    auto told = std::make_shared<bool>(false);
    return [socket, told, done](bool ok, const QString& detail) {
        if (std::exchange(*told, true))
            return;
        // The flag is already set here, so anything the abort sets off that comes back through
        // this lambda is ignored.
        socket->abort();
        socket->deleteLater();
        done(ok, detail);
    };
}
} // namespace

ConnectionTrial::ConnectionTrial(QObject* parent)
    : QObject(parent)
    , m_http(new QNetworkAccessManager(this))
{
}

void ConnectionTrial::start(const ConsoleControl::Connection& row, Done done)
{
    // Type 2 is HTTP, and 1 and 4 are UDP. Everything else, including 3 and the -1 of a row
    // without a type, is tried as TCP.
    if (row.tipo == 2)
        tryHttp(row, std::move(done));
    else if (row.tipo == 1 || row.tipo == 4) // UDP, OSC
        tryUdp(row, std::move(done));
    else
        tryTcp(row, std::move(done)); // TCP and another Quillon
}

void ConnectionTrial::tryHttp(const ConsoleControl::Connection& row, Done done)
{
    QNetworkRequest request{QUrl(row.url)};
    request.setHeader(QNetworkRequest::UserAgentHeader, ConnectionSenders::TestUserAgent);
    // The request fails when no data moves for `TimeoutMs`.
    request.setTransferTimeout(TimeoutMs);
    // The credentials of this row only, and none when it has none.
    if (!row.username.isEmpty() || !row.password.isEmpty())
        request.setRawHeader("Authorization",
                             "Basic " + (row.username + ':' + row.password).toUtf8().toBase64());
    // A URL without a scheme, such as "example.com", has an empty scheme and fails here without
    // touching the network.
    const QString scheme = request.url().scheme();
    if (scheme != "http" && scheme != "https") {
        done(false, QStringLiteral("\"%1\" is no http or https address.").arg(row.url));
        return;
    }
    QNetworkReply* reply = m_http->get(request);
    connect(reply, &QNetworkReply::finished, this, [reply, done, url = row.url] {
        reply->deleteLater();
        // The reply is still readable here; it is only deleted on a later pass of the event loop.
        // Without an HTTP status, `toInt` gives 0.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A network error is reported first. Otherwise 404 gives "url answered 404." A 3xx answer
        // counts as reached.
        if (reply->error() != QNetworkReply::NoError)
            done(false, QStringLiteral("%1: %2").arg(url, reply->errorString()));
        else if (status >= 400)
            done(false, QStringLiteral("%1 answered %2.").arg(url).arg(status));
        else
            done(true, {});
    });
}

void ConnectionTrial::tryUdp(const ConsoleControl::Connection& row, Done done)
{
    // UDP has no answer: an empty datagram on a connected socket can only be refused (the
    // host says that nothing listens on the port). Silence is all "OK" can mean.
    const QString where = QStringLiteral("%1:%2").arg(row.host).arg(row.port);
    auto* socket = new QUdpSocket(this);
    const Done finish = once(socket, std::move(done));
    connect(socket, &QUdpSocket::errorOccurred, this, [finish, socket, where] {
        finish(false, QStringLiteral("%1: %2").arg(where, socket->errorString()));
    });
    // A datagram without bytes: nothing a receiver could take for a command. The host's refusal
    // comes back as the socket's pending error.
    connect(socket, &QUdpSocket::connected, this, [this, socket, finish, where] {
        // The empty datagram goes through the native descriptor, not the Qt socket API.
        const int descriptor = int(socket->socketDescriptor());
        ::send(descriptor, "", 0, 0);
        // The polling timer is a child of the socket, so it stops when `once` deletes the socket.
        auto* look = new QTimer(socket);
        QElapsedTimer waited;
        waited.start();
        // `SO_ERROR` holds the refusal the host reports for the connected UDP socket, which shows
        // as `ECONNREFUSED`. Reading it also clears it.
        connect(look, &QTimer::timeout, this, [finish, where, descriptor, waited] {
            int error = 0;
            socklen_t length = sizeof error;
            getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
            if (error == ECONNREFUSED)
                finish(
                    false,
                    QStringLiteral("%1 refused the datagram: nothing listens there.").arg(where));
            else if (waited.hasExpired(UdpRefusalMs))
                finish(true, QStringLiteral("A datagram went to %1 and nothing refused it. UDP "
                                            "has no answer: whether a program there takes the "
                                            "text cannot be checked.")
                                 .arg(where));
        });
        // Polling every 20 ms gives about 50 checks before the `UdpRefusalMs` window of 1000 ms
        // declares success.
        look->start(20);
    });
    socket->connectToHost(row.host, quint16(row.port));
}

void ConnectionTrial::tryTcp(const ConsoleControl::Connection& row, Done done)
{
    const QString where = QStringLiteral("%1:%2").arg(row.host).arg(row.port);
    auto* socket = new QTcpSocket(this);
    const Done finish = once(socket, std::move(done));
    // Connected means reached. Any socket error reports Qt's error text with "host:port".
    connect(socket, &QTcpSocket::connected, this, [finish] { finish(true, {}); });
    connect(socket, &QTcpSocket::errorOccurred, this, [finish, socket, where] {
        finish(false, QStringLiteral("%1: %2").arg(where, socket->errorString()));
    });
    // The socket is the timer's context, so the timer is dropped if the socket is deleted first.
    // With `TimeoutMs` 5000 the message reads "host:port did not answer within 5 s."
    QTimer::singleShot(TimeoutMs, socket, [finish, where] {
        finish(false,
               QStringLiteral("%1 did not answer within %2 s.").arg(where).arg(TimeoutMs / 1000));
    });
    socket->connectToHost(row.host, quint16(row.port));
}
