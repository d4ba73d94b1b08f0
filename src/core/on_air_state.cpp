/*
 * Records what the playout engine has on air as JSON, so that a run which ends unexpectedly can be
 * put back. OnAirState::of builds the state from an engine snapshot, and toJson and fromJson
 * define the file format. OnAirStateFile calls look on a timer: it writes only when the state
 * differs from the last one written (sameAs ignores the time) and removes the file when no stage
 * is on air. start removes whatever was left, so leftOver has to be read before start.
 */
#include "core/on_air_state.h"

#include "engine/playout_engine.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {
Q_LOGGING_CATEGORY(onAirLog, "quillon.onair")
}

std::optional<OnAirState> OnAirState::of(const ShowSnapshot& show, const QString& destination)
{
    if (show.stage.isEmpty())
        return std::nullopt;
    OnAirState now;
    now.stage = show.stage;
    now.destination = destination;
    // Snapshot channels are numbered 1 and 2 and are stored at indexes 0 and 1.
    for (const int c : {1, 2}) {
        const ChannelSnapshot& on = show.channel(c);
        if (on.play == ChannelPlay::Stopped || on.clip == -1)
            continue; // empty: nothing to put back
        Channel& channel = now.channels[c - 1];
        channel.clip = on.clip;
        // A negative position is stored as 0.
        channel.position = std::max<qint64>(0, on.position);
        channel.playing = on.play == ChannelPlay::Playing;
        channel.opacity = on.opacity;
        channel.volume = on.volume;
        channel.endStatus = on.endStatus ? endStatusWord(*on.endStatus) : QString();
        channel.mute = on.mute;
    }
    return now;
}

QByteArray OnAirState::toJson() const
{
    QJsonArray list;
    for (const Channel& c : channels)
        list.append(QJsonObject{{"clip", c.clip},
                                {"position", c.position},
                                {"playing", c.playing},
                                {"opacity", c.opacity},
                                {"volume", c.volume},
                                {"endStatus", c.endStatus},
                                {"mute", c.mute}});
    // writtenAt keeps milliseconds, and fromJson refuses a file whose time does not parse.
    return QJsonDocument(QJsonObject{{"stage", stage},
                                     {"writtenAt", writtenAt.toString(Qt::ISODateWithMs)},
                                     {"channels", list},
                                     {"destination", destination}})
        .toJson();
}

std::optional<OnAirState> OnAirState::fromJson(const QByteArray& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonArray list = document.object().value("channels").toArray();
    // A document that is not an object has no "channels", so its list is empty. Any list that does
    // not hold exactly two channels is refused.
    if (!document.isObject() || list.size() != 2)
        return std::nullopt;
    OnAirState state;
    state.stage = document.object().value("stage").toString();
    // A missing destination keeps the default "-".
    state.destination = document.object().value("destination").toString(state.destination);
    state.writtenAt =
        QDateTime::fromString(document.object().value("writtenAt").toString(), Qt::ISODateWithMs);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject c = list.at(i).toObject();
        Channel& channel = state.channels[i];
        // Missing fields fall back to the Channel defaults, and values out of range are clamped:
        // opacity 300 becomes 255, and volume -5 becomes 0.
        channel.clip = c.value("clip").toInt(-1);
        // JSON numbers are doubles, so the position is read as a double and truncated.
        channel.position = qint64(c.value("position").toDouble());
        channel.playing = c.value("playing").toBool();
        channel.opacity = std::clamp(c.value("opacity").toInt(255), 0, 255);
        channel.volume = std::clamp(c.value("volume").toInt(100), 0, 100);
        channel.endStatus = c.value("endStatus").toString();
        channel.mute = c.value("mute").toBool();
    }
    if (state.stage.isEmpty() || !state.writtenAt.isValid())
        return std::nullopt;
    return state;
}

OnAirStateFile::OnAirStateFile(QString path, const PlayoutEngine& engine,
                               std::function<QString()> destination, QObject* parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_engine(engine)
    , m_destination(std::move(destination))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &OnAirStateFile::look);
}

std::optional<OnAirState> OnAirStateFile::leftOver() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 64 KiB are read, so a longer file is parsed only in part.
    return OnAirState::fromJson(file.read(64 * 1024));
}

void OnAirStateFile::start()
{
    remove();
    m_timer.start();
}

void OnAirStateFile::closeCleanly()
{
    m_timer.stop();
    remove();
}

void OnAirStateFile::remove()
{
    // m_written is reset, so the next look writes the file even when the state equals the one just
    // removed.
    m_written.reset();
    QFile::remove(m_path);
}

void OnAirStateFile::look()
{
    std::optional<OnAirState> now = OnAirState::of(m_engine.snapshot(), m_destination());
    // With no stage on air, the file is removed only if something was written. Ticks with nothing
    // on air therefore touch no file.
    if (!now) {
        if (m_written)
            remove();
        return;
    }
    if (m_written && m_written->sameAs(*now))
        return;
    // The time is set after the comparison, because sameAs ignores it.
    now->writtenAt = QDateTime::currentDateTime();
    QSaveFile file(m_path);
    // QSaveFile writes to a temporary file, and commit replaces the old file. m_written is set
    // only on success, so a failed write is tried again on the next tick.
    if (file.open(QIODevice::WriteOnly) && file.write(now->toJson()) >= 0 && file.commit()) {
        m_written = now;
        m_failureLogged = false;
        return;
    }
    // Only the first failure in a row is logged, and a later success resets the flag.
    if (!std::exchange(m_failureLogged, true))
        qCWarning(onAirLog).noquote()
            << "What is on air cannot be kept in" << m_path << ":" << file.errorString()
            << "(the show goes on; it could not be put back after a crash)";
}
