/*
 * Turns the engine's snapshot into OSC address and value pairs and sends each value that differs
 * from the one last sent to every destination, over one UDP socket. The engine's change signals
 * post a single queued flush. A continuous value sent less than IntervalMs ago is held back, and
 * m_flush is armed for the earliest turn among those held back. m_refresh clears the memory of
 * sent values, so everything goes out again. Until start() makes a socket, changed() and flush()
 * do nothing.
 */
#include "control/osc_feedback.h"

#include "control/osc_packet.h"
#include "engine/playout_engine.h"

#include <QUdpSocket>

OscFeedback::OscFeedback(const PlayoutEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    // Single-shot: each flush that holds something back starts it again with the shortest
    // remaining wait, so only one turn is ever pending.
    m_flush.setSingleShot(true);
    connect(&m_flush, &QTimer::timeout, this, &OscFeedback::flush);
    m_refresh.setInterval(RefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &OscFeedback::sendAll);
    for (const auto signal :
         {&PlayoutEngine::clipChanged, &PlayoutEngine::playChanged, &PlayoutEngine::positionChanged,
          &PlayoutEngine::mixChanged, &PlayoutEngine::soundChanged})
        connect(&engine, signal, this, &OscFeedback::changed);
    connect(&engine, &PlayoutEngine::stageChanged, this, &OscFeedback::changed);
    connect(&engine, &PlayoutEngine::timecodeChanged, this, &OscFeedback::changed);
    m_clock.start();
}

OscFeedback::~OscFeedback() = default;

void OscFeedback::start(const QStringList& destinations)
{
    stop();
    for (const QString& destination : destinations) {
        // Splits at the last colon, so an IPv6 address keeps its own colons; a destination with no
        // colon gives -1 and the colon > 0 test drops it.
        const qsizetype colon = destination.lastIndexOf(':');
        const QHostAddress address(destination.left(colon));
        const int port = destination.mid(colon + 1).toInt();
        if (colon > 0 && !address.isNull() && port > 0 && port <= 65535)
            m_destinations.append({address, quint16(port)});
    }
    if (m_destinations.isEmpty())
        return;
    m_socket = new QUdpSocket(this);
    m_refresh.start();
    // stop() emptied m_sent, so this first flush sends the whole state at once.
    flush();
}

void OscFeedback::stop()
{
    m_flush.stop();
    m_refresh.stop();
    m_destinations.clear();
    delete m_socket;
    m_socket = nullptr;
    m_sent.clear();
    m_sentAtMs.clear();
}

void OscFeedback::sendAll()
{
    // With the memory empty, every value counts as changed and none as sent before, so even
    // continuous values go out now, without waiting their interval.
    m_sent.clear();
    flush();
}

QList<OscFeedback::Message> OscFeedback::messages() const
{
    const ShowSnapshot& show = m_engine.snapshot();
    QList<Message> all;
    for (const int channel : {1, 2}) {
        const ChannelSnapshot& c = show.channel(channel);
        const QString root = channel == 1 ? QStringLiteral("/quillon/A/") : "/quillon/B/";
        all.append({root + "state", channelPlayWord(c.play), false});
        all.append({root + "title", c.title, false});
        all.append({root + "onair", show.onAir(channel) ? 1 : 0, false});
        // A negative position goes out as 0; the division scales it, so 2500000 becomes 2.5.
        all.append({root + "position", std::max<qint64>(c.position, 0) / 1e6, true});
        all.append({root + "remaining", c.remaining() / 1e6, true});
        // The 0..255 layer value scales to 0..1: 255 gives 1.0, 128 gives about 0.502.
        all.append({root + "opacity", c.layerOpacity / 255.0, true});
        all.append({root + "level", c.level, true});
        all.append({root + "loudness", c.loudness, true});
    }
    all.append({QStringLiteral("/quillon/stage"), show.stage, false});
    all.append({QStringLiteral("/quillon/timecode"), show.timecode.text, true});
    all.append({QStringLiteral("/quillon/timecode/lock"), show.timecode.lock, false});
    return all;
}

void OscFeedback::changed()
{
    // Once the operation that changed the show is over, ahead of the repaints and the timers
    // it set off.
    if (!m_socket || m_flushPosted)
        return;
    // Several signals from one operation post only one flush; the flag is cleared when that flush
    // runs.
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_flushPosted = false;
            flush();
        },
        Qt::QueuedConnection);
}

void OscFeedback::flush()
{
    if (!m_socket)
        return;
    const qint64 now = m_clock.elapsed();
    qint64 wait = -1; // until a held-back value may go
    for (const Message& message : messages()) {
        const auto sent = m_sent.constFind(message.address);
        if (sent != m_sent.cend() && *sent == message.value)
            continue;
        // Only a continuous value already sent is throttled; its first value goes at once.
        if (message.continuous && sent != m_sent.cend()) {
            const qint64 since = now - m_sentAtMs.value(message.address);
            if (since < IntervalMs) {
                // Keeps the shortest wait: if one value went 30 ms ago (70 left) and another 60 ms
                // ago (40 left), the timer fires in 40 ms, and that flush holds back the first
                // again for its remaining 30.
                wait = wait < 0 ? IntervalMs - since : std::min(wait, IntervalMs - since);
                continue;
            }
        }
        send(message.address, message.value);
        m_sent.insert(message.address, message.value);
        if (message.continuous)
            m_sentAtMs.insert(message.address, now);
    }
    if (wait >= 0)
        m_flush.start(int(wait));
}

void OscFeedback::send(const QString& address, const QVariant& value)
{
    const QByteArray message = writeOscMessage(address, {value});
    for (const auto& [host, port] : std::as_const(m_destinations))
        m_socket->writeDatagram(message, host, port); // a destination that is down is skipped
}
