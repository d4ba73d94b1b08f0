/*
 * Reads and writes the web remote's settings as an INI file through QSettings, and makes the
 * random operator token; load starts from the struct's defaults and takes only the values that
 * check out.
 */
#include "control/web_remote_settings.h"

#include <QHostAddress>
#include <QRandomGenerator>
#include <QSettings>

WebRemoteSettings WebRemoteSettings::load(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    WebRemoteSettings settings;
    settings.active = file.value("active", false).toBool();
    bool isNumber = false;
    // A port is kept only when it parses as a number from 1 to 65535, so "0", "70000" or "abc" all
    // leave DefaultPort.
    const int port = file.value("port", DefaultPort).toInt(&isNumber);
    if (isNumber && port > 0 && port <= 65535)
        settings.port = port;
    const QString address = file.value("address").toString().trimmed();
    // An address QHostAddress cannot parse is ignored, leaving it empty.
    if (!address.isEmpty() && !QHostAddress(address).isNull())
        settings.address = address;
    settings.token = file.value("token").toString().trimmed();
    settings.viewToken = file.value("viewtoken").toString().trimmed();
    return settings;
}

bool WebRemoteSettings::save(const QString& path) const
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue("active", active);
    file.setValue("port", port);
    file.setValue("address", address);
    file.setValue("token", token);
    file.setValue("viewtoken", viewToken);
    file.sync();
    return file.status() == QSettings::NoError;
}

bool WebRemoteSettings::makeTokenWhenMissing()
{
    // An existing token is never replaced.
    if (!token.isEmpty())
        return false;
    token = newToken();
    return true;
}

QString WebRemoteSettings::newToken()
{
    quint64 bits[2];
    QRandomGenerator::system()->fillRange(bits);
    // Each 64-bit half is padded with zeros to 16 hex digits, so the token is always 32 characters
    // long.
    return QStringLiteral("%1%2").arg(bits[0], 16, 16, QChar('0')).arg(bits[1], 16, 16, QChar('0'));
}
