#pragma once

#include "automation/console_control.h"

#include <QObject>
#include <functional>

class QNetworkAccessManager;

// Tries one connection as "Test connection" does, and tells on its own time whether it
// answered and what was seen: a TCP connection (TCP and another Quillon), a datagram that
// nothing refused (UDP, OSC), an HTTP answer below 400 with the row's credentials and the
// test's browser name.
// Threads: the user-interface thread.
class ConnectionTrial : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 5000;
    // How long a datagram waits for a refusal.
    static constexpr int UdpRefusalMs = 1000;
    using Done = std::function<void(bool ok, const QString& detail)>;

    explicit ConnectionTrial(QObject* parent = nullptr);
    void start(const ConsoleControl::Connection& row, Done done);

private:
    void tryHttp(const ConsoleControl::Connection& row, Done done);
    void tryUdp(const ConsoleControl::Connection& row, Done done);
    void tryTcp(const ConsoleControl::Connection& row, Done done);

    QNetworkAccessManager* m_http;
};
