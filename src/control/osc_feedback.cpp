#include "control/osc_feedback.h"

#include "control/osc_packet.h"

#include <QUdpSocket>

OscFeedback::OscFeedback(ChannelView channel, std::function<QString()> stage, QObject* parent)
    : QObject(parent)
    , m_channel(std::move(channel))
    , m_stage(std::move(stage))
{
    m_timer.setInterval(IntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &OscFeedback::look);
}

OscFeedback::~OscFeedback() = default;

void OscFeedback::start(const QStringList& destinations)
{
    stop();
    for (const QString& destination : destinations) {
        const qsizetype colon = destination.lastIndexOf(':');
        const QHostAddress address(destination.left(colon));
        const int port = destination.mid(colon + 1).toInt();
        if (colon > 0 && !address.isNull() && port > 0 && port <= 65535)
            m_destinations.append({address, quint16(port)});
    }
    if (m_destinations.isEmpty())
        return;
    m_socket = new QUdpSocket(this);
    look();
    m_timer.start();
}

void OscFeedback::stop()
{
    m_timer.stop();
    m_destinations.clear();
    delete m_socket;
    m_socket = nullptr;
    m_sent[0].reset();
    m_sent[1].reset();
    m_sentStage.reset();
}

void OscFeedback::send(const QString& address, const QVariant& value)
{
    const QByteArray message = writeOscMessage(address, {value});
    for (const auto& [host, port] : std::as_const(m_destinations))
        m_socket->writeDatagram(message, host, port); // a destination that is down is skipped
}

void OscFeedback::look()
{
    for (const int channel : {1, 2}) {
        const OscChannelView now = m_channel(channel);
        std::optional<OscChannelView>& sent = m_sent[channel - 1];
        const QString root = channel == 1 ? QStringLiteral("/quillon/A/") : "/quillon/B/";
        if (!sent || sent->state != now.state)
            send(root + "state", now.state);
        if (!sent || sent->title != now.title)
            send(root + "title", now.title);
        if (!sent || sent->position != now.position)
            send(root + "position", now.position);
        if (!sent || sent->remaining != now.remaining)
            send(root + "remaining", now.remaining);
        if (!sent || sent->opacity != now.opacity)
            send(root + "opacity", now.opacity);
        sent = now;
    }
    const QString stage = m_stage();
    if (m_sentStage != stage)
        send(QStringLiteral("/quillon/stage"), stage);
    m_sentStage = stage;
}
