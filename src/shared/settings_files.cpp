/*
 * Reads and writes the one-value text files of one cache folder, each found at the folder path
 * plus its name. Every read goes through readLines, which decodes UTF-8, splits on LF and strips a
 * trailing CR, so files with either line end read alike; readFirstLine, readFirstLineOrWarn and
 * ledTileTypes build on it, and a missing or failing read stays nullopt at every level. write
 * replaces a file whole through QSaveFile, while installDefaults creates only the files that are
 * absent. The folder path is the only state.
 */
#include "shared/settings_files.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

SettingsFiles::SettingsFiles(const QString& cacheDir)
    : m_dir(cacheDir)
{
    // Every path is m_dir + name, so the separator must be there exactly once: "cache" and
    // "cache/" both give "cache/setting".
    if (!m_dir.endsWith('/'))
        m_dir += '/';
}

QString SettingsFiles::defaultCacheDir()
{
    return QCoreApplication::applicationDirPath() + "/cache/";
}

std::optional<QStringList> SettingsFiles::readLines(const QString& name) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    // readAll can stop early on an error; checking here keeps a partial read from being taken as
    // the value.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QStringList lines = QString::fromUtf8(content).split('\n');
    // The line end of the last line leaves one empty piece behind.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // write ends lines with CR LF: "96\r\n" splits into "96\r" and "", the empty piece is dropped
    // above and the CR here, leaving "96".
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

std::optional<QString> SettingsFiles::readFirstLine(const QString& name) const
{
    const auto lines = readLines(name);
    if (!lines)
        return std::nullopt;
    // An empty file splits into one empty piece, which is dropped, so the list is empty and the
    // value is "" rather than nullopt.
    return lines->isEmpty() ? QString() : lines->first();
}

std::optional<QString> SettingsFiles::readFirstLineOrWarn(const QString& name,
                                                          const QString& fallback) const
{
    const auto value = readFirstLine(name);
    if (!value)
        qWarning().noquote() << "Settings file" << path(name) << "is missing or unreadable; using"
                             << (fallback.isEmpty() ? "\"\"" : fallback);
    return value;
}

bool SettingsFiles::write(const QString& name, const QString& value) const
{
    // QSaveFile needs the folder to exist; when it cannot be made, open fails and false is
    // returned.
    QDir().mkpath(m_dir);
    // Written aside and renamed, so a failing disk never leaves half a value behind.
    QSaveFile file(path(name));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(value.toUtf8() + "\r\n");
    return file.commit();
}

std::optional<QList<SettingsFiles::LedTileType>> SettingsFiles::ledTileTypes() const
{
    const auto lines = readLines(SettingsFile::LedType);
    if (!lines)
        return std::nullopt;
    QList<LedTileType> types;
    // Lines come in groups of name, width, height; i + 2 < size drops an incomplete trailing
    // group, so seven lines give two types. The name is kept untrimmed.
    for (qsizetype i = 0; i + 2 < lines->size(); i += 3) {
        bool widthOk = false, heightOk = false;
        LedTileType type{lines->at(i), lines->at(i + 1).trimmed().toInt(&widthOk),
                         lines->at(i + 2).trimmed().toInt(&heightOk)};
        // One size that is not a whole number rejects the whole list, not only its group.
        if (!widthOk || !heightOk)
            return std::nullopt;
        types.append(type);
    }
    return types;
}

void SettingsFiles::installDefaults() const
{
    const QString videoDir = m_dir + "video/";
    QDir().mkpath(videoDir);
    const QList<std::pair<QString, QStringList>> installed = {
        {SettingsFile::Setting, {m_dir}},
        {SettingsFile::ScreenDpi, {"96"}},
        {SettingsFile::RepeatPlaylist, {"0"}},
        {SettingsFile::Autostart, {"0"}},
        {SettingsFile::PlayAfterLoad, {"0"}},
        {SettingsFile::AutomaticPlay, {"0"}},
        {SettingsFile::CacheVideo, {videoDir}},
        {SettingsFile::VncViewer, {""}},
        // Common LED tile types: name, tile width, tile height in pixels.
        {SettingsFile::LedType,
         {"P2.6 500x500", "192", "192", "P2.9 500x500", "168", "168", "P3.9 500x500", "128", "128",
          "P3.9 500x1000", "128", "256", "P4.8 500x500", "104", "104", "P5.9 500x500", "84", "84"}},
        {SettingsFile::Live1Input, {""}},
        {SettingsFile::Live2Input, {""}},
        {SettingsFile::Live1Output, {""}},
        {SettingsFile::Live2Output, {""}},
        {SettingsFile::ServerActive, {"0"}},
        {SettingsFile::ServerPort, {"1717"}},
        {SettingsFile::ArtNetActive, {"0"}},
        {SettingsFile::MidiActive, {"0"}},
        {SettingsFile::MidiDevice, {""}},
    };
    QDir().mkpath(m_dir);
    for (const auto& [name, lines] : installed) {
        // An existing file keeps its content, even when empty; a file that cannot be opened is
        // skipped without a report.
        if (QFile::exists(path(name)))
            continue;
        QFile file(path(name));
        if (file.open(QIODevice::WriteOnly))
            file.write((lines.join("\r\n") + "\r\n").toUtf8());
    }
}
