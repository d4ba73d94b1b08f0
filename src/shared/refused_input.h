#pragma once

#include <QByteArray>
#include <QString>

// The longest script line taken from the network, TCP or OSC, in bytes.
constexpr int MaxScriptLineBytes = 4096;

// What a log line keeps of an input it refuses: the first 200 characters, and the whole
// length when there was more. A flood of long inputs must not fill the log or hold the
// console writing it.
inline QString refusedExcerpt(const QString& input)
{
    constexpr qsizetype Kept = 200;
    if (input.size() <= Kept)
        return input;
    return QStringLiteral("%1... (%2 characters)").arg(input.left(Kept)).arg(input.size());
}

inline QString refusedExcerpt(const QByteArray& input)
{
    // Decoded no further than needed: the input may be megabytes long.
    constexpr qsizetype Kept = 200;
    if (input.size() <= Kept)
        return QString::fromUtf8(input);
    return QStringLiteral("%1... (%2 bytes)")
        .arg(QString::fromUtf8(input.left(Kept)))
        .arg(input.size());
}
