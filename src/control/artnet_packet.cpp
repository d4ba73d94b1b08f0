/*
 * Parses and builds Art-Net datagrams on raw bytes. parseArtNet classifies an incoming datagram
 * and, for ArtDmx, fills an ArtDmx view that points into it. The make functions assemble ArtDmx,
 * ArtPoll and ArtPollReply packets. Multi-byte fields follow the protocol's mixed byte order:
 * OpCode low byte first, version and length high byte first.
 */
#include "control/artnet_packet.h"

#include <QHostAddress>
#include <algorithm>
#include <cstring>

namespace {
constexpr char Id[8] = {'A', 'r', 't', '-', 'N', 'e', 't', '\0'};
constexpr int OpDmx = 0x5000;
constexpr int OpPoll = 0x2000;
constexpr int OpPollReply = 0x2100;
constexpr int PollSize = 12; // ID, OpCode, protocol version (flags and priority may follow)
constexpr int PollReplySize = 239;
constexpr int ProtocolVersion = 14;
constexpr int HeaderSize = 18;
constexpr int MaxChannels = 512;
} // namespace

ArtNetVerdict parseArtNet(const QByteArray& bytes, ArtDmx& packet)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype size = bytes.size();
    // The checks run from the cheapest on: ID, then OpCode, then the fields only ArtDmx needs. An
    // ArtPoll is therefore accepted at 12 bytes, and an unknown OpCode is never judged by the
    // 18-byte header.
    if (size < qsizetype(sizeof Id))
        return ArtNetVerdict::TooShort;
    if (std::memcmp(data, Id, sizeof Id) != 0)
        return ArtNetVerdict::NotArtNet;
    if (size < 10)
        return ArtNetVerdict::TooShort;
    const int opCode = data[8] | data[9] << 8; // little-endian
    if (opCode == OpPoll)
        return size < PollSize ? ArtNetVerdict::TooShort : ArtNetVerdict::Poll;
    if (opCode != OpDmx)
        return ArtNetVerdict::OtherOpCode;
    if (size < HeaderSize)
        return ArtNetVerdict::TooShort;
    if ((data[10] << 8 | data[11]) < ProtocolVersion) // big-endian
        return ArtNetVerdict::OldProtocol;
    const int length = data[16] << 8 | data[17]; // big-endian
    // The length must also fit in what follows the header: a 100-byte datagram claiming 512
    // channels is rejected, while 18 + 512 = 530 bytes holds a full universe.
    if (length < 1 || length > MaxChannels || length > size - HeaderSize)
        return ArtNetVerdict::BadLength;
    packet.sequence = data[12];
    // Byte 14 carries the subnet in its high nibble and the universe in its low one; only seven
    // bits of byte 15 count for the net.
    packet.subnet = data[14] >> 4;
    packet.universe = data[14] & 0x0F;
    packet.net = data[15] & 0x7F;
    packet.values = data + HeaderSize;
    packet.length = length;
    return ArtNetVerdict::Dmx;
}

QByteArray makeArtDmx(int net, int subnet, int universe, const QByteArray& values, int sequence)
{
    QByteArray bytes(Id, sizeof Id);
    const int length = int(values.size());
    // After the ID come the OpCode low then high, the protocol version high then low, the
    // sequence, a zero physical byte, SubUni, Net, and the length high then low. This makes the
    // 18-byte header that parseArtNet expects. Subnet and universe are not masked, so both must be
    // 0..15.
    const char header[] = {char(OpDmx & 0xFF),           char(OpDmx >> 8), 0,
                           char(ProtocolVersion),        char(sequence),   0,
                           char(subnet << 4 | universe), char(net),        char(length >> 8),
                           char(length & 0xFF)};
    bytes.append(header, sizeof header);
    bytes.append(values);
    return bytes;
}

QByteArray makeArtPollReply(const QHostAddress& address, int net, int subnet,
                            const QList<int>& universes, int bindIndex)
{
    // The reply starts zero-filled, so every field not written below stays zero.
    QByteArray bytes(PollReplySize, '\0');
    auto* data = reinterpret_cast<uint8_t*>(bytes.data());
    std::memcpy(data, Id, sizeof Id);
    data[8] = OpPollReply & 0xFF;
    data[9] = OpPollReply >> 8;
    const quint32 ip = address.toIPv4Address();
    for (int i = 0; i < 4; ++i)
        data[10 + i] = uint8_t(ip >> (24 - 8 * i));
    data[14] = 0x36; // port 6454, little-endian
    data[15] = 0x19;
    data[18] = uint8_t(net & 0x7F);                            // NetSwitch
    data[19] = uint8_t(subnet & 0x0F);                         // SubSwitch
    data[23] = 0xE0;                                           // Status1: indicators normal
    std::memcpy(data + 26, "Quillon", 7);                      // ShortName
    std::memcpy(data + 44, "Quillon show control", 20);        // LongName
    std::memcpy(data + 108, "#0001 [0000] Quillon ready", 26); // NodeReport
    // At most four ports are described: universes past the fourth are left out, and only the low
    // four bits of each one are written.
    const int ports = int(std::min<qsizetype>(universes.size(), 4));
    data[173] = uint8_t(ports); // NumPortsLo
    for (int port = 0; port < ports; ++port) {
        data[174 + port] = 0x80; // PortTypes: takes DMX512 from the network
        data[182 + port] = 0x80; // GoodOutputA: data is being output
        data[190 + port] = uint8_t(universes.at(port) & 0x0F); // SwOut
    }
    data[200] = 0x00; // Style: a node
    for (int i = 0; i < 4; ++i)
        data[207 + i] = data[10 + i]; // BindIp
    data[211] = uint8_t(bindIndex);
    data[212] = 0x08; // Status2: 15-bit Port-Address (Art-Net 3 and later)
    return bytes;
}

QByteArray makeArtPoll()
{
    QByteArray bytes(Id, sizeof Id);
    // The OpCode, protocol version 14 and two zero bytes follow the ID. That makes 14 bytes, over
    // the 12 that parseArtNet needs for a poll.
    const char rest[] = {char(OpPoll & 0xFF), char(OpPoll >> 8), 0, char(ProtocolVersion), 0, 0};
    bytes.append(rest, sizeof rest);
    return bytes;
}
