#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>

class PlayoutEngine;
class QUdpSocket;

// The show on air told to the OSC destinations: per channel /quillon/A/state, /title,
// /position, /remaining, /opacity (what the layer shows, 0..1), /onair (1 when the audience
// sees it), /level (the sound meter, dBFS, -60 and below as -60) and /loudness (short-term,
// LUFS, -70 and below as -70), and /quillon/stage. What changed goes out as soon as the
// console is free again, the changes of one moment together; a position, its remaining time,
// an opacity and the sound's values at most every IntervalMs, the last value always.
// Everything goes again every RefreshMs and when a receiver says hello, so a receiver started
// late soon knows the whole state. Datagrams are written without waiting: a destination that
// is down costs the others nothing.
class OscFeedback : public QObject {
public:
    static constexpr int IntervalMs = 100;
    static constexpr int RefreshMs = 5000;

    explicit OscFeedback(const PlayoutEngine& engine, QObject* parent = nullptr);
    ~OscFeedback() override;

    // Sends to these destinations ("address:port") from now on; none stops it.
    void start(const QStringList& destinations);
    void stop();
    // The whole state again, now.
    void sendAll();

private:
    struct Message {
        QString address;
        QVariant value;
        bool continuous; // sent at most every IntervalMs
    };
    QList<Message> messages() const;
    void changed();
    void flush();
    void send(const QString& address, const QVariant& value);

    const PlayoutEngine& m_engine;
    QUdpSocket* m_socket = nullptr;
    QList<std::pair<QHostAddress, quint16>> m_destinations;
    QTimer m_flush;             // a held-back continuous value's turn
    bool m_flushPosted = false; // a flush waits behind the operation that changed the show
    QTimer m_refresh;
    QElapsedTimer m_clock;
    QHash<QString, QVariant> m_sent;
    QHash<QString, qint64> m_sentAtMs; // continuous values: when each was last sent
};
