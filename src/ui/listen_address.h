#pragma once

#include <QHostAddress>
#include <QString>
#include <QUdpSocket>
#include <optional>

// What is wrong with an address a receiver is to listen on (empty: all of this machine's), as
// its configuration dialog says it; none when it can listen there. A wrong address is never
// saved: it would keep the receiver off at every start. Any free port tells whether the
// address is this machine's.
inline std::optional<QString> listenAddressProblem(const QString& text, const QString& receiver)
{
    if (text.isEmpty())
        return std::nullopt;
    if (QHostAddress(text).protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("'%1' is not an IPv4 address").arg(text);
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(text), 0))
        return QStringLiteral("%1 cannot listen on %2: %3 Nothing was saved.")
            .arg(receiver, text, probe.errorString());
    return std::nullopt;
}
