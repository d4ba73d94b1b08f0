/*
 * Listens for OSC on a UDP socket that lives on the thread m_socketThread runs, turns each
 * datagram into console commands and holds them for take(). OscSocket drains the datagrams and
 * passes them to OscReceiver::receive, which decodes, refuses and counts them. A command due later
 * waits on a timer on the socket's thread before push(). push() stores commands under m_mutex:
 * Level commands are keyed by channel and name, and only the latest is kept; other commands go
 * into a bounded queue. It emits commandsWaiting once, then not again until take() has run.
 * OscSettings keeps the address, port, destinations and active flag in an INI file.
 */
#include "control/osc_receiver.h"

#include "shared/refused_input.h"

#include <QNetworkDatagram>
#include <QSettings>
#include <QTimer>
#include <QUdpSocket>
#include <cmath>

// The socket, living on the receiver's thread, and the bundles that wait there for their time.
class OscSocket : public QObject {
public:
    explicit OscSocket(OscReceiver& receiver)
        : m_receiver(receiver)
    {
    }

    std::optional<QString> bind(const QHostAddress& address, int port)
    {
        // Parented to this object, so the socket is deleted along with the OscSocket.
        m_socket = new QUdpSocket(this);
        if (!m_socket->bind(address, quint16(port)))
            return QStringLiteral("OSC cannot listen on %1 port %2: %3")
                .arg(address.toString())
                .arg(port)
                .arg(m_socket->errorString());
        connect(m_socket, &QUdpSocket::readyRead, this, [this] {
            // One readyRead may stand for several datagrams; all pending ones are read here.
            while (m_socket->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket->receiveDatagram();
                const QString sender = QStringLiteral("%1:%2")
                                           .arg(datagram.senderAddress().toString())
                                           .arg(datagram.senderPort());
                m_receiver.receive(
                    datagram.data(), sender, [this](const OscCommand& command, double delay) {
                        // The delay is rounded to milliseconds: 0.0125 s gives 13 ms. PreciseTimer
                        // keeps the wait close to that.
                        QTimer::singleShot(std::chrono::milliseconds(std::lround(delay * 1000)),
                                           Qt::PreciseTimer, this,
                                           [this, command] { m_receiver.push(command); });
                    });
            }
        });
        return std::nullopt;
    }

private:
    OscReceiver& m_receiver;
    QUdpSocket* m_socket = nullptr;
};

OscSettings OscSettings::load(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    OscSettings settings;
    const QHostAddress address(file.value("address", "0.0.0.0").toString());
    // Only an IPv4 address replaces the default; anything else, including an unparsable text,
    // leaves it.
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        settings.address = address;
    bool isNumber = false;
    const int port = file.value("port", 8000).toInt(&isNumber);
    // A port that is not a number, or is outside 1..65535, leaves the default.
    if (isNumber && port > 0 && port <= 65535)
        settings.port = port;
    settings.destinations = file.value("destinations").toStringList();
    settings.active = file.value("active", false).toBool();
    return settings;
}

bool OscSettings::save(const QString& path) const
{
    QSettings file(path, QSettings::IniFormat);
    file.setValue("address", address.toString());
    file.setValue("port", port);
    file.setValue("destinations", destinations);
    file.setValue("active", active);
    file.sync();
    // sync() writes the file now, so status() reports whether the write failed.
    return file.status() == QSettings::NoError;
}

std::variant<OscCommand, OscRefusal> oscCommand(const OscMessage& message)
{
    static const QString root = QStringLiteral("/quillon/");
    if (!message.address.startsWith(root))
        return OscRefusal::UnknownAddress;
    // "/quillon/A/play" splits into "A" and "play"; "/quillon/stage" gives the single part
    // "stage".
    const QStringList parts = message.address.mid(root.size()).split('/');
    const QString& types = message.types;
    const auto text = [&](const QString& lines) {
        OscCommand command;
        command.text = lines;
        return command;
    };
    // A name goes into a script line: it cannot hold the line's separators.
    const auto oneName = [&]() -> std::optional<QString> {
        // The type check comes before arguments.at(0): exactly one string argument is present.
        if (types != "s")
            return std::nullopt;
        const QString name = message.arguments.at(0).toString().trimmed();
        if (name.isEmpty() || name.contains(',') || name.contains('|'))
            return std::nullopt;
        return name;
    };
    if (parts.size() == 1) {
        const QString& word = parts.at(0);
        if (word == "script") {
            // A text that is empty or only blanks is refused.
            if (types != "s" || message.arguments.at(0).toString().trimmed().isEmpty())
                return OscRefusal::WrongType;
            // As long as a command server's line at most: a flood of long texts must not hold
            // the console running and logging them.
            if (message.arguments.at(0).toString().toUtf8().size() > MaxScriptLineBytes)
                return OscRefusal::TooLong;
            return text(message.arguments.at(0).toString());
        }
        if (word == "action") {
            if (types != "s")
                return OscRefusal::WrongType;
            OscCommand command = text(message.arguments.at(0).toString().trimmed());
            command.kind = OscCommand::Kind::Action;
            return command;
        }
        if (word == "hello") {
            if (!types.isEmpty())
                return OscRefusal::WrongType;
            OscCommand command;
            command.kind = OscCommand::Kind::Hello;
            return command;
        }
        if (word == "stage") {
            const auto name = oneName();
            if (!name)
                return OscRefusal::WrongType;
            // The string "News" on /quillon/stage gives "LOADSTAGE,News,ON".
            return text("LOADSTAGE," + *name + ",ON"); // on air
        }
        return OscRefusal::UnknownAddress;
    }
    if (parts.size() != 2 || (parts.at(0) != "A" && parts.at(0) != "B"))
        return OscRefusal::UnknownAddress;
    const QString& channel = parts.at(0);
    const QString& word = parts.at(1);
    // %1 takes the channel: "/quillon/B/cut" gives "BUTTONCLICK,B,CUT".
    static const QMap<QString, QString> transport = {{"play", "PLAY,%1"},
                                                     {"pause", "PAUSE,%1"},
                                                     {"stop", "STOP,%1"},
                                                     {"cut", "BUTTONCLICK,%1,CUT"},
                                                     {"dissolve", "BUTTONCLICK,%1,DISSOLVE"}};
    if (transport.contains(word)) {
        if (!types.isEmpty())
            return OscRefusal::WrongType;
        return text(transport.value(word).arg(channel));
    }
    if (word == "load") {
        // A 32-bit or a 64-bit integer is taken; both arrive as qint64.
        if (types != "i" && types != "h")
            return OscRefusal::WrongType;
        return text(
            QStringLiteral("LOAD,%1,%2").arg(channel).arg(message.arguments.at(0).toLongLong()));
    }
    static const QStringList levels = {"opacity", "brightness", "saturation", "hue", "volume"};
    if (!levels.contains(word))
        return OscRefusal::UnknownAddress;
    // One numeric argument, integer or floating.
    if (types.size() != 1 || !QStringLiteral("ihfd").contains(types.at(0)))
        return OscRefusal::WrongType;
    const double value = message.arguments.at(0).toDouble();
    // NaN and infinities are refused.
    if (!std::isfinite(value))
        return OscRefusal::WrongType;
    OscCommand command;
    command.kind = OscCommand::Kind::Level;
    command.text = word;
    command.channel = channel == "A" ? 1 : 2;
    command.value = value;
    // Set for float and double tags only: 1 sent as i leaves it false, and 1.0 sent as f sets it.
    command.fraction = types == "f" || types == "d";
    return command;
}

OscReceiver::OscReceiver(QObject* parent)
    : QObject(parent)
{
}

OscReceiver::~OscReceiver()
{
    stop();
}

std::optional<QString> OscReceiver::start(const OscSettings& settings)
{
    // A restart first drops the old socket, the bundles it held and the waiting commands.
    stop();
    auto* socket = new OscSocket(*this);
    // bind runs through m_socketThread.start, and start() returns that result, an error text or
    // none.
    return m_socketThread.start("OSC", socket, [socket, settings] {
        return socket->bind(settings.address, settings.port);
    });
}

void OscReceiver::stop()
{
    m_socketThread.stop(); // the bundles waiting there go with the socket
    const QMutexLocker lock(&m_mutex);
    m_queue.clear();
    m_levels.clear();
}

// The member pointer picks which counter grows, under the same mutex that guards the queue.
void OscReceiver::count(uint64_t OscCounters::*counter, uint64_t by)
{
    const QMutexLocker lock(&m_mutex);
    m_counters.*counter += by;
}

void OscReceiver::receive(const QByteArray& datagram, const QString& sender,
                          const std::function<void(const OscCommand&, double)>& later)
{
    const auto messages = readOscDatagram(datagram);
    if (!messages) {
        count(&OscCounters::malformed);
        return;
    }
    for (const OscMessage& message : *messages) {
        // A message whose time lies more than MaxDelay ahead is counted and dropped; the rest of
        // the datagram still goes on.
        if (message.delay > MaxDelay) {
            count(&OscCounters::tooFarAhead);
            continue;
        }
        auto command = oscCommand(message);
        if (const OscRefusal* refusal = std::get_if<OscRefusal>(&command)) {
            // UnknownAddress and TooLong have their own counters; any other refusal counts as
            // wrongType.
            count(*refusal == OscRefusal::UnknownAddress ? &OscCounters::unknownAddress
                  : *refusal == OscRefusal::TooLong      ? &OscCounters::tooLong
                                                         : &OscCounters::wrongType);
            continue;
        }
        OscCommand& accepted = std::get<OscCommand>(command);
        accepted.sender = sender;
        // Anything due within half a millisecond is taken as due now.
        if (message.delay > 0.0005)
            later(accepted, message.delay);
        else
            push(accepted);
        count(&OscCounters::accepted); // after: a count seen means the command waits
    }
}

void OscReceiver::push(const OscCommand& command)
{
    {
        const QMutexLocker lock(&m_mutex);
        // Keyed by channel and name, so volume and opacity on A are kept apart, while a repeated
        // volume on A replaces the earlier one.
        if (command.kind == OscCommand::Kind::Level)
            m_levels.insert({command.channel, command.text}, command); // the latest wins
        else if (int(m_queue.size()) < QueueCapacity)
            m_queue.push_back(command);
        else
            ++m_counters.overflows;
    }
    // exchange returns the earlier flag, so only the first push since take() emits; later pushes
    // find it set.
    if (!m_noticePending.exchange(true))
        emit commandsWaiting();
}

QList<OscCommand> OscReceiver::take()
{
    // Cleared before the lock is taken: a push after this point emits again, so no command
    // arriving during the drain is left without notice. At worst, a later take() finds nothing.
    m_noticePending = false;
    QList<OscCommand> commands;
    const QMutexLocker lock(&m_mutex);
    commands.reserve(qsizetype(m_queue.size()) + m_levels.size());
    for (const OscCommand& command : m_queue)
        commands.append(command);
    m_queue.clear();
    // Level commands come after the queued ones, one per channel and name, and in the hash's
    // order.
    for (const OscCommand& command : std::as_const(m_levels))
        commands.append(command);
    m_levels.clear();
    return commands;
}

OscCounters OscReceiver::counters() const
{
    const QMutexLocker lock(&m_mutex);
    return m_counters;
}
