#pragma once

#include "control/osc_packet.h"
#include "control/socket_thread.h"

#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <variant>

// Where the receiver listens and where the console's feedback goes; kept in its own file in
// the cache folder, with whether reception was on (it comes on again at start-up).
struct OscSettings {
    static inline const QString FileName = QStringLiteral("osc.ini");
    QHostAddress address = QHostAddress(QHostAddress::AnyIPv4);
    int port = 8000;
    QStringList destinations; // "address:port"
    bool active = false;

    // The file's settings; the defaults for what it lacks or holds wrongly.
    static OscSettings load(const QString& path);
    bool save(const QString& path) const;
};

// What the console does for one message of the address space (see the README).
struct OscCommand {
    enum class Kind {
        Lines,  // script lines, run through the runner
        Action, // a stored action, by name
        Level,  // a channel's continuous value, set as a fader sets it
        Hello,  // a receiver of the feedback asks for the whole state
    };
    Kind kind = Kind::Lines;
    QString text;    // Lines: the lines, "|" between them; Action: the name; Level: the word
    int channel = 0; // Level: 1 Player A, 2 Player B
    double value = 0;
    bool fraction = false; // Level: a float, a fraction of the word's range
    QString sender;        // "address:port"
};

// Why a message was refused.
enum class OscRefusal { UnknownAddress, WrongType, TooLong };

// The command a message asks for under /quillon, or why it is refused.
std::variant<OscCommand, OscRefusal> oscCommand(const OscMessage& message);

// What the receiver has counted since it was made.
struct OscCounters {
    uint64_t accepted = 0;       // messages taken
    uint64_t malformed = 0;      // datagrams that are not OSC or are cut short
    uint64_t unknownAddress = 0; // messages to no address of the console
    uint64_t wrongType = 0;      // messages with arguments the address does not take
    uint64_t tooFarAhead = 0;    // bundles due more than MaxDelay seconds ahead
    uint64_t overflows = 0;      // commands that found the queue full
    uint64_t tooLong = 0;        // script texts longer than MaxScriptLineBytes
};

// Receives OSC over UDP on a thread of its own (datagrams decoded by liblo) and hands the
// commands to the user-interface thread in order of arrival; a bundle's messages wait on the
// receiver's thread until its time tag. Continuous values do not queue: the latest of each
// channel and word waits aside and is taken after the queue, so a flood of fader moves costs
// one value per turn and the final position is never lost.
//
// Threads: start(), stop(), take() and counters() on the user-interface thread; the datagrams
// are read on the receiver's thread.
class OscReceiver : public QObject {
    Q_OBJECT
public:
    static constexpr int QueueCapacity = 1024;
    static constexpr double MaxDelay = 10.0; // seconds a bundle may be due ahead

    explicit OscReceiver(QObject* parent = nullptr);
    ~OscReceiver() override;

    // Binds the address and port and starts reading; the error's text when it cannot.
    std::optional<QString> start(const OscSettings& settings);
    // Closes the socket, ends the thread and drops the commands not taken yet.
    void stop();
    bool isRunning() const { return m_socketThread.isRunning(); }

    // The commands waiting: the queued ones in order, then the latest continuous values.
    QList<OscCommand> take();
    OscCounters counters() const;

    // Reading thread: takes one datagram from `sender` ("address:port"); the commands due now
    // are queued, later ones handed to `later` with their delay in seconds.
    void receive(const QByteArray& datagram, const QString& sender,
                 const std::function<void(const OscCommand&, double)>& later);
    // Reading thread: a command whose time has come.
    void push(const OscCommand& command);

signals:
    // Commands wait (sent once until take() runs).
    void commandsWaiting();

private:
    void count(uint64_t OscCounters::*counter, uint64_t by = 1);

    SocketThread m_socketThread;

    mutable QMutex m_mutex; // guards what follows
    std::deque<OscCommand> m_queue;
    QMap<std::pair<int, QString>, OscCommand> m_levels; // by channel and word
    OscCounters m_counters;
    std::atomic<bool> m_noticePending = false;
};
