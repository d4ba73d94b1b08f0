/*
 * Listens for Art-Net on a socket thread and turns ArtDmx frames of the configured net into
 * per-channel value changes. It answers each ArtPoll with one ArtPollReply per group of four
 * listened universes. ArtNetSocket binds the sockets and feeds each datagram to receive(), which
 * keeps per-universe state for the source rule and the last values. Changes are pushed into a
 * queue that overflows into a map holding the newest values. The other side learns of waiting
 * values through valuesWaiting and drains them with take(); the mutex guards the queue, the aside
 * map, the counters and the listened universes.
 */
#include "control/artnet_receiver.h"

#include "control/artnet_packet.h"

#include <QMap>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSettings>
#include <QUdpSocket>

// The socket, living on the receiver's thread.
class ArtNetSocket : public QObject {
public:
    explicit ArtNetSocket(ArtNetReceiver& receiver)
        : m_receiver(receiver)
    {
    }

    std::optional<QString> bind(const QHostAddress& address)
    {
        m_socket = new QUdpSocket(this);
        if (!m_socket->bind(address, ArtNetReceiver::Port,
                            QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            return QStringLiteral("Art-Net cannot listen on %1 port %2: %3")
                .arg(address.toString())
                .arg(ArtNetReceiver::Port)
                .arg(m_socket->errorString());
        // An interface index of -1 turns off the interface check, so the main socket keeps every
        // datagram it receives.
        take(m_socket, -1);
        if (address != QHostAddress(QHostAddress::AnyIPv4))
            bindBroadcasts(address);
        return std::nullopt;
    }

private:
    // A socket bound to one address receives no broadcast, yet desks poll and often send
    // their DMX by broadcast: the broadcasts of the address's network, and those to every
    // network that arrive on its interface, are listened to beside it.
    void bindBroadcasts(const QHostAddress& address)
    {
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
                if (entry.ip() != address)
                    continue;
                for (const QHostAddress& broadcast :
                     {entry.broadcast(), QHostAddress(QHostAddress::Broadcast)}) {
                    if (broadcast.isNull())
                        continue;
                    auto* socket = new QUdpSocket(this);
                    if (socket->bind(broadcast, ArtNetReceiver::Port,
                                     QAbstractSocket::ShareAddress |
                                         QAbstractSocket::ReuseAddressHint)) {
                        take(socket, interface.index());
                    } else {
                        qWarning().noquote()
                            << QStringLiteral("Art-Net broadcasts to %1 are not received: %2")
                                   .arg(broadcast.toString(), socket->errorString());
                        // A socket that failed to bind is deleted at once, and listening goes on
                        // without those broadcasts.
                        delete socket;
                    }
                }
                // Only the first address entry equal to the bound address is used; returning here
                // ends the search.
                return;
            }
    }

    // Hands what the socket receives to the receiver; the replies go out from the address
    // listened on. With `onlyInterface`, a datagram that came in on another interface is
    // not this address's network's.
    void take(QUdpSocket* socket, int onlyInterface)
    {
        connect(socket, &QUdpSocket::readyRead, this, [this, socket, onlyInterface] {
            while (socket->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket->receiveDatagram();
                const uint arrivedOn = datagram.interfaceIndex();
                // An interface index of 0 means it could not be determined, so such datagrams are
                // kept rather than dropped.
                if (onlyInterface >= 0 && arrivedOn != 0 && arrivedOn != uint(onlyInterface))
                    continue;
                for (const QByteArray& reply :
                     m_receiver.receive(datagram.data(), datagram.senderAddress()))
                    m_socket->writeDatagram(reply, datagram.senderAddress(), ArtNetReceiver::Port);
            }
        });
    }

    ArtNetReceiver& m_receiver;
    QUdpSocket* m_socket = nullptr;
};

ArtNetSettings ArtNetSettings::load(const QString& path)
{
    // Each key falls back to the value ArtNetSettings starts with in three cases: an address that
    // is not IPv4, a net that is not a number or lies outside 0..127, and any sources text other
    // than "latest".
    const QSettings file(path, QSettings::IniFormat);
    ArtNetSettings settings;
    const QHostAddress address(file.value("address", "0.0.0.0").toString());
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        settings.address = address;
    bool isNumber = false;
    const int net = file.value("net", 0).toInt(&isNumber);
    if (isNumber && net >= 0 && net <= 127)
        settings.net = net;
    if (file.value("sources").toString() == "latest")
        settings.sources = Sources::Latest;
    return settings;
}

bool ArtNetSettings::save(const QString& path) const
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue("address", address.toString());
    file.setValue("net", net);
    // Every source rule except Latest is written as "lock". The result reports whether sync()
    // reached the file without error.
    file.setValue("sources", sources == Sources::Latest ? "latest" : "lock");
    file.sync();
    return file.status() == QSettings::NoError;
}

ArtNetReceiver::ArtNetReceiver(QObject* parent)
    : QObject(parent)
{
}

ArtNetReceiver::~ArtNetReceiver()
{
    stop();
}

std::optional<QString> ArtNetReceiver::start(const ArtNetSettings& settings)
{
    // start may be called again with new settings. The running socket is stopped first and the
    // universes are forgotten, so the first frames from the new source report every channel.
    stop();
    m_settings = settings;
    clearUniverses();
    // bind() yields nullopt when listening has started, or otherwise an error text naming the
    // address and port.
    auto* socket = new ArtNetSocket(*this);
    return m_socketThread.start(
        "Art-Net", socket, [socket, address = settings.address] { return socket->bind(address); });
}

void ArtNetReceiver::stop()
{
    m_socketThread.stop(); // nothing is read after
    const QMutexLocker lock(&m_mutex);
    // Values still waiting are dropped, so a take() after stop returns nothing from before it.
    m_queue.clear();
    m_aside.clear();
}

void ArtNetReceiver::clearUniverses()
{
    for (Universe& universe : m_universes)
        universe = Universe{};
}

void ArtNetReceiver::setUniverses(const QList<std::pair<int, int>>& universes)
{
    const QMutexLocker lock(&m_mutex);
    m_listened = universes;
}

QList<QByteArray> ArtNetReceiver::pollReplies(const QHostAddress& poller) const
{
    // Our own address as the poller sees it: the bound one, else the one on the poller's
    // network.
    QHostAddress own = m_settings.address;
    // When bound to every address, the code takes an IPv4 address of a local interface whose
    // network contains the poller. If several match, the last one found wins; if none match, the
    // address stays 0.0.0.0.
    if (own == QHostAddress(QHostAddress::AnyIPv4)) {
        for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
            for (const QNetworkAddressEntry& entry : interface.addressEntries())
                if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol &&
                    poller.isInSubnet(entry.ip(), entry.prefixLength()))
                    own = entry.ip();
    }
    QMap<int, QList<int>> bySubnet;
    {
        const QMutexLocker lock(&m_mutex);
        // Pairs are grouped by subnet with duplicates dropped, and QMap then visits the subnets in
        // ascending order.
        for (const auto& [subnet, universe] : m_listened)
            if (!bySubnet[subnet].contains(universe))
                bySubnet[subnet].append(universe);
    }
    QList<QByteArray> replies;
    for (auto it = bySubnet.cbegin(); it != bySubnet.cend(); ++it) {
        QList<int> universes = it.value();
        std::sort(universes.begin(), universes.end());
        // Each subnet is cut into groups of four sorted universes, and bindIndex counts replies
        // across all subnets starting from 1. For example, subnet 0 with universes 1..5 and subnet
        // 1 with universe 0 give [1,2,3,4] as 1, [5] as 2 and [0] as 3.
        for (qsizetype first = 0; first < universes.size(); first += 4)
            replies.append(makeArtPollReply(own, m_settings.net, it.key(), universes.mid(first, 4),
                                            int(replies.size()) + 1));
    }
    return replies;
}

QList<QByteArray> ArtNetReceiver::receive(const QByteArray& datagram, const QHostAddress& sender)
{
    ArtDmx packet;
    const ArtNetVerdict verdict = parseArtNet(datagram, packet);
    // count increments one counter under the mutex and returns an empty list, so a rejected
    // datagram produces no reply.
    const auto count = [this](uint64_t ArtNetCounters::*counter) {
        const QMutexLocker lock(&m_mutex);
        ++(m_counters.*counter);
        return QList<QByteArray>();
    };
    switch (verdict) {
    case ArtNetVerdict::Dmx:
        break;
    case ArtNetVerdict::Poll:
        count(&ArtNetCounters::polls);
        return pollReplies(sender);
    case ArtNetVerdict::TooShort:
        return count(&ArtNetCounters::tooShort);
    case ArtNetVerdict::NotArtNet:
        return count(&ArtNetCounters::notArtNet);
    case ArtNetVerdict::OtherOpCode:
        return count(&ArtNetCounters::otherOpCode);
    case ArtNetVerdict::OldProtocol:
        return count(&ArtNetCounters::oldProtocol);
    case ArtNetVerdict::BadLength:
        return count(&ArtNetCounters::badLength);
    }
    if (packet.net != m_settings.net)
        return count(&ArtNetCounters::otherNet);

    // Subnet and universe together index 256 slots; subnet 1, universe 2 is slot 18.
    Universe& universe = m_universes[size_t(packet.subnet << 4 | packet.universe)];
    const Clock::time_point now = Clock::now();
    // Under LockFirst, a universe stays with its sender until that sender has been silent for
    // lockRelease, and frames from others in that time are counted and dropped. Under Latest, any
    // sender takes over at once, and its frames are compared with the values already known.
    if (universe.owner != sender) {
        const bool locked = m_settings.sources == ArtNetSettings::Sources::LockFirst &&
                            !universe.owner.isNull() &&
                            now - universe.lastFrame < m_settings.lockRelease;
        if (locked)
            return count(&ArtNetCounters::otherSender);
        if (m_settings.sources == ArtNetSettings::Sources::LockFirst)
            universe.known.fill(false); // a new sender's first frame reports its channels
        universe.owner = sender;
    }
    universe.lastFrame = now;
    {
        const QMutexLocker lock(&m_mutex);
        ++m_counters.accepted;
        const QString address = sender.toString();
        if (m_counters.senders.size() < MaxSendersListed && !m_counters.senders.contains(address))
            m_counters.senders.append(address);
    }
    bool pushed = false;
    // Only channels whose value is new or changed are pushed, numbered from 1, so a frame that
    // repeats the last one pushes nothing.
    for (int i = 0; i < packet.length; ++i) {
        const uint8_t value = packet.values[i];
        if (universe.known[size_t(i)] && universe.values[size_t(i)] == value)
            continue;
        universe.known[size_t(i)] = true;
        universe.values[size_t(i)] = value;
        push({packet.subnet, packet.universe, i + 1, value});
        pushed = true;
    }
    // exchange sets the flag and returns its old value. valuesWaiting is therefore emitted once,
    // until take() clears the flag, however many frames arrive in between.
    if (pushed && !m_noticePending.exchange(true))
        emit valuesWaiting();
    return {};
}

void ArtNetReceiver::push(const DmxValue& value)
{
    const QMutexLocker lock(&m_mutex);
    // Once values go aside, all do until the aside is taken: the aside holds the newest.
    if (m_aside.isEmpty() && int(m_queue.size()) < QueueCapacity) {
        m_queue.push_back(value);
        return;
    }
    ++m_counters.overflows;
    // The key flattens subnet, universe and channel, so a newer value replaces an older one for
    // the same channel: subnet 1, universe 2, channel 10 gives 18 * 512 + 9 = 9225.
    m_aside.insert((value.subnet << 4 | value.universe) * 512 + value.channel - 1, value);
}

QList<DmxValue> ArtNetReceiver::take(int most)
{
    // The flag is cleared before reading, so a value pushed while this runs raises a new notice.
    m_noticePending = false;
    QList<DmxValue> values;
    const QMutexLocker lock(&m_mutex);
    // Queued values come out in arrival order, then aside values in key order, up to `most` in
    // all; anything left over stays for the next call.
    while (values.size() < most && !m_queue.empty()) {
        values.append(m_queue.front());
        m_queue.pop_front();
    }
    for (auto it = m_aside.begin(); values.size() < most && it != m_aside.end();) {
        values.append(*it);
        it = m_aside.erase(it);
    }
    return values;
}

ArtNetCounters ArtNetReceiver::counters() const
{
    const QMutexLocker lock(&m_mutex);
    return m_counters;
}
