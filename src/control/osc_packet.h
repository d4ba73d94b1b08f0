#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// One Open Sound Control message as it arrived: its address, its type tags (without the
// comma) and its arguments: integers (i, h) as qint64, floats (f, d) as double, strings (s, S)
// as QString, true and false (T, F) as bool; other types as an invalid QVariant.
struct OscMessage {
    QString address;
    QString types;
    QVariantList arguments;
    // Seconds until it is due: more than 0 when a bundle's time tag lies in the future.
    double delay = 0;
};

// The messages of one datagram, decoded by liblo: a single message, or a bundle's messages in
// their order (bundles inside bundles too, each due at the latest of its own time tag and its
// bundle's). None when the datagram is not OSC or is cut short anywhere.
std::optional<QList<OscMessage>> readOscDatagram(const QByteArray& datagram);

// A message as liblo writes it: QString arguments as strings, doubles as floats, integers as
// 32-bit integers.
QByteArray writeOscMessage(const QString& address, const QVariantList& arguments);

// The message a line of text stands for: "/address arg arg ...", each argument an integer, a
// float (with a point or an exponent) or a string (in double quotes when it holds blanks;
// a bare word is a string too). None when the address does not start with "/" or a quote is
// not closed.
std::optional<QByteArray> oscMessageFromText(const QString& text);
