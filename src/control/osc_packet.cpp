/*
 * Decodes OSC datagrams into OscMessage lists and encodes messages, leaving the message layout to
 * liblo. readElement tells a bundle from a message by its "#bundle" head. It walks a bundle's
 * length-prefixed elements recursively, down to MaxBundleDepth, and hands each message the largest
 * delay of the time tags above it. readMessage has liblo deserialise a message and converts each
 * argument by its type tag. oscMessageFromText turns a typed line into arguments and writes them
 * through writeOscMessage.
 */
#include "control/osc_packet.h"

#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <lo/lo_lowlevel.h>

namespace {
// Limits how deep nested bundles recurse; a deeper one fails the whole datagram.
constexpr int MaxBundleDepth = 8;
// Eight bytes with the terminating NUL, compared whole, so "#bundle" must be followed by a zero
// byte.
const char BundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};

quint32 bigEndian32(const char* at)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(at));
}

QVariant argument(char type, const lo_arg* value)
{
    switch (type) {
    case LO_INT32:
        return qint64(value->i);
    case LO_INT64:
        return qint64(value->h);
    case LO_FLOAT:
        return double(value->f);
    case LO_DOUBLE:
        return value->d;
    case LO_STRING:
    case LO_SYMBOL:
        return QString::fromUtf8(&value->s);
    case LO_TRUE:
        return true;
    case LO_FALSE:
        return false;
    default:
        return {};
    }
}

bool readMessage(const char* data, size_t size, double delay, QList<OscMessage>& messages)
{
    // liblo checks the whole layout (padding, type tags, argument sizes) on a copy of its own.
    std::vector<char> copy(data, data + size);
    int result = 0;
    lo_message message = lo_message_deserialise(copy.data(), size, &result);
    if (!message)
        return false;
    OscMessage read;
    read.address = QString::fromUtf8(copy.data()); // its end is inside: liblo has checked it
    read.types = QString::fromLatin1(lo_message_get_types(message));
    lo_arg** values = lo_message_get_argv(message);
    // Each type tag has one entry in liblo's argument array, so the tag string's length gives the
    // count.
    for (int i = 0; i < read.types.size(); ++i)
        read.arguments.append(argument(read.types.at(i).toLatin1(), values[i]));
    read.delay = delay;
    lo_message_free(message);
    messages.append(read);
    return true;
}

bool readElement(const char* data, size_t size, double delay, int depth,
                 QList<OscMessage>& messages)
{
    if (size < sizeof BundleTag || std::memcmp(data, BundleTag, sizeof BundleTag) != 0)
        return readMessage(data, size, delay, messages);
    // Sixteen bytes: the eight-byte tag followed by the eight-byte time tag.
    if (size < 16 || depth >= MaxBundleDepth)
        return false;
    const lo_timetag tag{bigEndian32(data + 8), bigEndian32(data + 12)};
    if (tag.sec != 0 || tag.frac != 1) { // not "at once"
        lo_timetag now;
        lo_timetag_now(&now);
        // The delay only grows down the nesting: a tag in the past gives a negative difference,
        // and an inner bundle earlier than its outer one keeps the outer one's delay.
        delay = std::max(delay, lo_timetag_diff(tag, now));
    }
    for (size_t at = 16; at < size;) {
        if (size - at < 4)
            return false;
        const size_t length = bigEndian32(data + at);
        at += 4;
        // Each element is a big-endian length and then that many bytes. For example, at 16 in a
        // 32-byte bundle, a length of 12 reaches exactly the end. A zero, unaligned or overrunning
        // length fails the whole datagram, as does any bad element inside.
        if (length == 0 || length % 4 != 0 || length > size - at ||
            !readElement(data + at, length, delay, depth + 1, messages))
            return false;
        at += length;
    }
    return true;
}
} // namespace

std::optional<QList<OscMessage>> readOscDatagram(const QByteArray& datagram)
{
    QList<OscMessage> messages;
    // OSC packets are whole multiples of four bytes, so any other size is refused before parsing.
    if (datagram.isEmpty() || datagram.size() % 4 != 0 ||
        !readElement(datagram.constData(), size_t(datagram.size()), 0, 0, messages))
        return std::nullopt;
    return messages;
}

QByteArray writeOscMessage(const QString& address, const QVariantList& arguments)
{
    lo_message message = lo_message_new();
    for (const QVariant& argument : arguments) {
        switch (argument.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            // Doubles are narrowed to 32-bit floats, and long integers go through toInt into a
            // 32-bit argument.
            lo_message_add_float(message, argument.toFloat());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            lo_message_add_int32(message, argument.toInt());
            break;
        default:
            // Every other type, bool included, is sent as its text.
            lo_message_add_string(message, argument.toString().toUtf8().constData());
        }
    }
    size_t size = 0;
    void* data = lo_message_serialise(message, address.toUtf8().constData(), nullptr, &size);
    QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    // Given no buffer, liblo allocates one for the serialised message; it is released with free
    // once copied.
    std::free(data);
    lo_message_free(message);
    return bytes;
}

std::optional<QByteArray> oscMessageFromText(const QString& text)
{
    const QString line = text.trimmed();
    // The first whitespace splits the address from its arguments.
    const qsizetype blank = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
    const QString address = blank < 0 ? line : line.left(blank);
    if (!address.startsWith('/') || address.size() < 2)
        return std::nullopt;
    QVariantList arguments;
    const QString rest = blank < 0 ? QString() : line.mid(blank);
    for (qsizetype at = 0; at < rest.size();) {
        if (rest.at(at).isSpace()) {
            ++at;
            continue;
        }
        if (rest.at(at) == '"') {
            // No escapes: the text up to the next quote is taken as it stands, and may be empty.
            const qsizetype end = rest.indexOf('"', at + 1);
            if (end < 0)
                return std::nullopt;
            arguments.append(rest.mid(at + 1, end - at - 1));
            at = end + 1;
            continue;
        }
        qsizetype end = at;
        while (end < rest.size() && !rest.at(end).isSpace())
            ++end;
        const QString word = rest.mid(at, end - at);
        bool isInteger = false, isFloat = false;
        // Integer first: "42" is an integer and "4.2" a float. "3000000000" does not fit toInt, so
        // it goes as a float.
        const int integer = word.toInt(&isInteger);
        const double real = word.toDouble(&isFloat);
        if (isInteger)
            arguments.append(integer);
        else if (isFloat)
            arguments.append(real);
        else
            arguments.append(word);
        at = end;
    }
    return writeOscMessage(address, arguments);
}
