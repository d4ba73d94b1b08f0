/*
 * Accepts TCP clients and collects what each sends in `m_pending`, keyed by socket, with
 * `m_opened` keeping the arrival order. `read` waits for the first line end, closes the client,
 * splits the line into commands and passes them to `m_deliver` with the peer's address. The
 * disconnected signal, the idle timer and the connection cap all end a client through
 * `refuseUnended` or `drop`. `drop` is the only place a client leaves both containers, and it does
 * nothing for a client already gone, so several paths may call it.
 */
#include "automation/remote_command_server.h"

#include "automation/script_interpreter.h"
#include "shared/refused_input.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {
QString peerOf(const QTcpSocket* client)
{
    // An IPv4 client of a server on every address shows as ::ffff:a.b.c.d.
    QHostAddress address = client->peerAddress();
    bool isIPv4 = false;
    // An IPv4-mapped IPv6 address converts here, giving "a.b.c.d:port". A plain IPv6 peer keeps
    // its IPv6 form.
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        address = QHostAddress(ipv4);
    return QStringLiteral("%1:%2").arg(address.toString()).arg(client->peerPort());
}
} // namespace

RemoteCommandServer::RemoteCommandServer(Deliver deliver, QObject* parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_server(new QTcpServer(this))
{
    // This caps the connections Qt queues before `accept` takes them; `MaxConnections` separately
    // caps the ones being read.
    m_server->setMaxPendingConnections(MaxConnections);
    connect(m_server, &QTcpServer::newConnection, this, &RemoteCommandServer::accept);
}

RemoteCommandServer::~RemoteCommandServer()
{
    stop();
}

std::optional<QString> RemoteCommandServer::start(quint16 port)
{
    // Stopping first means a second `start` closes the old listener and drops its clients before
    // listening again.
    stop();
    if (!m_server->listen(QHostAddress::Any, port))
        return m_server->errorString();
    return std::nullopt;
}

void RemoteCommandServer::stop()
{
    m_server->close();
    // `keys()` is a copy, so `drop` may remove entries from the hash while this loop runs.
    for (QTcpSocket* client : m_pending.keys())
        drop(client);
}

bool RemoteCommandServer::listening() const
{
    return m_server->isListening();
}

quint16 RemoteCommandServer::port() const
{
    return m_server->serverPort();
}

std::optional<QStringList> RemoteCommandServer::commandsOf(const QByteArray& line)
{
    QString text = QString::fromUtf8(line);
    qsizetype end = text.size();
    // Every character up to a space, blanks and control characters alike, is cut from the end.
    // "SETOPACITY.A.128|PLAY.A\r\n" becomes "SETOPACITY,A,128" and "PLAY,A".
    while (end > 0 && text.at(end - 1).unicode() <= ' ')
        --end;
    text.truncate(end);
    text.replace('.', ',');
    const QStringList commands = text.split('|');
    // 21 '|' characters make 22 commands, which is over the limit and refused. An empty line
    // splits into one empty command.
    if (commands.size() > MaxCommands)
        return std::nullopt;
    return commands;
}

void RemoteCommandServer::accept()
{
    while (QTcpSocket* client = m_server->nextPendingConnection()) {
        // The oldest client is evicted before the new one is added, so at most `MaxConnections`
        // clients are ever tracked.
        if (m_opened.size() >= MaxConnections) {
            // Whoever waits longest without a whole line gives way: a flood of idle
            // connections never locks out the desk.
            qCWarning(automationLog).noquote()
                << "Command server: too many connections; closed the oldest, from"
                << peerOf(m_opened.first());
            drop(m_opened.first());
        }
        m_pending.insert(client, {});
        m_opened.append(client);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { read(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            // Whatever came in with the close is read first, so a whole line is still run. If that
            // read already dropped the client, `refuseUnended` finds no entry and only calls
            // `drop`, which returns at once.
            read(client); // what came with the close
            refuseUnended(client, "closed");
        });
        // A connection that sends nothing holds no place for ever.
        QTimer::singleShot(IdleMs, client, [this, client] {
            if (!refuseUnended(client, "sent no more for 5 s"))
                qCInfo(automationLog).noquote()
                    << "Command server: no line from" << peerOf(client) << "; closed";
            drop(client);
        });
    }
}

void RemoteCommandServer::read(QTcpSocket* client)
{
    auto pending = m_pending.find(client);
    if (pending == m_pending.end())
        return;
    QByteArray& received = *pending;
    received += client->readAll();
    // Control systems end lines with LF, CR LF or CR alone.
    const qsizetype lf = received.indexOf('\n');
    const qsizetype cr = received.indexOf('\r');
    // The earliest of LF and CR ends the line. For CR LF that is the CR; the LF is never read
    // because the connection closes.
    const qsizetype end = lf < 0 ? cr : cr < 0 ? lf : std::min(lf, cr);
    if (end < 0) {
        // Without a line end, the client is still cut off as soon as its buffer passes
        // `MaxLineBytes`.
        if (received.size() > MaxLineBytes) {
            qCWarning(automationLog).noquote() << "Command server: a line over" << MaxLineBytes
                                               << "bytes from" << peerOf(client) << "; closed";
            drop(client);
        }
        return;
    }
    // At most `MaxLineBytes + 1` bytes are kept, which is enough for the length check below to
    // catch a line that is too long without copying the whole buffer.
    const QByteArray line = received.left(std::min<qsizetype>(end, MaxLineBytes + 1));
    // The peer is read before `drop` aborts the socket, after which its address is no longer
    // available.
    const QString peer = peerOf(client);
    // One message a connection: what follows the first line is not read.
    drop(client);
    if (line.size() > MaxLineBytes) {
        qCWarning(automationLog).noquote()
            << "Command server: a line over" << MaxLineBytes << "bytes from" << peer << "refused";
        return;
    }
    const auto commands = commandsOf(line);
    if (!commands) {
        qCWarning(automationLog).noquote()
            << "Command server: more than" << MaxCommands << "commands from" << peer
            << "; the message is refused:" << refusedExcerpt(line);
        return;
    }
    m_deliver(*commands, peer);
}

bool RemoteCommandServer::refuseUnended(QTcpSocket* client, const char* why)
{
    const auto pending = m_pending.constFind(client);
    // A client that sent nothing, or only whitespace, is closed without a log entry.
    if (pending == m_pending.cend() || pending->trimmed().isEmpty()) {
        drop(client);
        return false;
    }
    // A line is whole only with its line end: a cut-off line may be a cut-off command.
    qCWarning(automationLog).noquote()
        << "Command server: the connection from" << peerOf(client) << why
        << "before the end of its line; refused:" << refusedExcerpt(*pending);
    drop(client);
    return true;
}
void RemoteCommandServer::drop(QTcpSocket* client)
{
    // Membership in `m_pending` marks a client as open, so a second `drop` for the same socket
    // returns here.
    if (!m_pending.remove(client))
        return;
    m_opened.removeOne(client);
    // The readyRead and disconnected lambdas are detached before the abort, so the abort's own
    // signals do not call `read` or `refuseUnended` again.
    client->disconnect(this);
    client->abort();
    client->deleteLater();
}
