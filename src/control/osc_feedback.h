#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class QUdpSocket;

// What OSC feedback tells of a channel.
struct OscChannelView {
    QString state; // "PLAYING", "PAUSED", "STOPPED", "ENDED"
    QString title;
    double position = 0;  // seconds into the clip
    double remaining = 0; // seconds to its end
    double opacity = 0;   // 0..1
    bool operator==(const OscChannelView&) const = default;
};

// The console's state sent back to the OSC destinations: per channel /quillon/A/state,
// /title, /position, /remaining, /opacity, and /quillon/stage. Everything once when it starts,
// then what changed, looked at 10 times a second: a state change goes out within 100 ms, a
// playing clip's position 10 times a second. Datagrams are written without waiting, so a
// destination that is down costs the others nothing.
class OscFeedback : public QObject {
public:
    using ChannelView = std::function<OscChannelView(int channel)>;
    static constexpr int IntervalMs = 100;

    OscFeedback(ChannelView channel, std::function<QString()> stage, QObject* parent = nullptr);
    ~OscFeedback() override;

    // Sends to these destinations ("address:port") from now on; none stops it.
    void start(const QStringList& destinations);
    void stop();

private:
    void look();
    void send(const QString& address, const QVariant& value);

    ChannelView m_channel;
    std::function<QString()> m_stage;
    QUdpSocket* m_socket = nullptr;
    QList<std::pair<QHostAddress, quint16>> m_destinations;
    QTimer m_timer;
    std::optional<OscChannelView> m_sent[2];
    std::optional<QString> m_sentStage;
};
