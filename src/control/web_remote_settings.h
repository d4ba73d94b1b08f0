#pragma once

#include <QString>

// The web remote's settings, kept in its own file in the cache folder with whether it was on
// (it comes on again at start-up, as the other remote inputs do).
struct WebRemoteSettings {
    static inline const QString FileName = QStringLiteral("webremote.ini");
    static constexpr int DefaultPort = 8088;

    bool active = false;
    int port = DefaultPort;
    QString address;   // the address to listen on; empty: all of this machine's
    QString token;     // lets a client watch and act
    QString viewToken; // lets a client watch only; empty: no view-only client

    // The file's settings; the defaults for what it lacks or holds wrongly.
    static WebRemoteSettings load(const QString& path);
    bool save(const QString& path) const;

    // Gives the operator's token a new random value when it is empty (at the first
    // activation); true when it did.
    bool makeTokenWhenMissing();
    // 128 random bits from the system's generator, in 32 hex digits.
    static QString newToken();
};
