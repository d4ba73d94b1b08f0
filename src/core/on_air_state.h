#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class PlayoutEngine;
struct ShowSnapshot;

// What was on air, as the console keeps it to put it back after an unexpected end.
struct OnAirState {
    struct Channel {
        int clip = -1;       // "codice"; -1: the channel was empty
        qint64 position = 0; // microseconds
        bool playing = false;
        int opacity = 255; // 0..255
        int volume = 100;  // 0..100
        QString endStatus;
        bool mute = false;
        bool operator==(const Channel&) const = default;
    };
    QString stage;
    Channel channels[2];
    QString destination = QStringLiteral("-"); // "DESTINATION PLAYLIST"; "-" for none
    QDateTime writtenAt;                       // when the file was last written (not compared)

    bool sameAs(const OnAirState& other) const
    {
        return stage == other.stage && channels[0] == other.channels[0] &&
               channels[1] == other.channels[1] && destination == other.destination;
    }
    // What of the show is on air to be put back: none while no stage is; a channel without a
    // clip open stays empty.
    static std::optional<OnAirState> of(const ShowSnapshot& show, const QString& destination);
    QByteArray toJson() const;
    static std::optional<OnAirState> fromJson(const QByteArray& json);
};

// Keeps the state file ("onair.json" in the cache folder) while a stage is on air: written
// whole to a new file that then replaces the old one, when something changed, at most twice a
// second. Nothing on air, or a clean close, removes it: a file found at start-up means the
// last run ended unexpectedly. A file that cannot be written costs the show nothing: it says
// so once in the log.
class OnAirStateFile : public QObject {
public:
    static inline const QString FileName = QStringLiteral("onair.json");
    static constexpr int IntervalMs = 500;
    // The file at `path` keeps what the engine has on air, and the destination playlist.
    OnAirStateFile(QString path, const PlayoutEngine& engine, std::function<QString()> destination,
                   QObject* parent = nullptr);

    // What the last run left, if it ended unexpectedly.
    std::optional<OnAirState> leftOver() const;
    // Keeps the file from now on (what was left over is replaced).
    void start();
    // A clean close: the file goes.
    void closeCleanly();

private:
    void look();
    void remove();

    QString m_path;
    const PlayoutEngine& m_engine;
    std::function<QString()> m_destination;
    QTimer m_timer;
    std::optional<OnAirState> m_written;
    bool m_failureLogged = false;
};
