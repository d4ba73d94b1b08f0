#pragma once

#include "automation/connection_store.h"
#include "support/show_fixture.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A TCP listener on 127.0.0.1 that keeps what each connection sent, and may stay silent.
struct Listener {
    QTcpServer server;
    QList<QByteArray> received; // one entry per connection, complete when it closed
    QList<QTcpSocket*> open;

    Listener()
    {
        if (!server.listen(QHostAddress::LocalHost))
            qFatal("cannot listen on 127.0.0.1");
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                const qsizetype at = received.size();
                received.append(QByteArray());
                open.append(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket, at] { received[at] += socket->readAll(); });
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
};

// A host on 127.0.0.1 whose connect never completes: it listens with no room and never
// accepts, and its one place is taken, so every further connection waits for its time-out.
struct DeadHost {
    int listening = socket(AF_INET, SOCK_STREAM, 0);
    int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    quint16 port = 0;

    DeadHost()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listening, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listening, 0) != 0 ||
            getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on 127.0.0.1");
        port = ntohs(address.sin_port);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
    }
    ~DeadHost()
    {
        close(filler);
        close(listening);
    }
    DeadHost(const DeadHost&) = delete;
    DeadHost& operator=(const DeadHost&) = delete;
};

inline void insertConnection(const ShowFixture& fixture, int id, int type, const QString& host,
                             int port, const QString& url = {}, const QString& user = {},
                             const QString& password = {})
{
    fixture.exec(R"(insert into "connessioni" ("id", "nome", "tipo", "tiponome", "host", "port",
                    "url", "username", "password") values (?, ?, ?, ?, ?, ?, ?, ?, ?))",
                 {id, QStringLiteral("Connection %1").arg(id), type,
                  ConnectionStore::TypeNames.at(type), host, port, url, user, password});
}
