// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/Tparser1.h"

#include "engine/PacketTypeTable.h"
#include "engine/ParserPoolLoad.h"
#include "services/DebugLog.h"

namespace vantix {

namespace {

// Parsers busy at once before the machine counts as loaded.
constexpr int kBusyParsersLoaded = 4;
// Counted in armsHints only while fewer than kBusyParsersLoaded parsers are busy: a ping window
// closes on its 11th reply, and every 21st reply asks for a speed-up. While the pool is loaded,
// every 5th reply asks for a CPU slow-down.
constexpr int kPingWindow = 10;
constexpr int kSlowPing = 200;
constexpr int kSpeedUpAfter = 20;
constexpr int kCpuAfter = 4;

// A reply that begins with this trailer and whose query id gives part 1 carries no server data.
const QByteArray kFinal = QByteArrayLiteral("\\final\\");

// "ip:port" of the packet's peer, used only in log lines.
QString peerOf(const Tpacket &p)
{
    return p.ip.toString() + QLatin1Char(':') + QString::number(p.port);
}

} // namespace

// The clock starts here, so every nowMs that identify(Tpacket&) passes to the two reassemblers
// counts milliseconds since construction.
Tparser1::Tparser1(QObject *parent) : QObject(parent)
{
    m_clock.start();
}

Tparser1::~Tparser1() = default;

// Replaces the atomics outright; identifyPacket then keeps adding to these totals.
void Tparser1::setPersistentStats(qint64 bytes, qint64 packets)
{
    m_statsBytes = bytes;
    m_statsPackets = packets;
}

// With no load source set this reads "0 of 0 parsers busy".
QString Tparser1::parserStatusText() const
{
    const int busy = m_load ? m_load->busyParsers() : 0;
    const int existing = m_load ? m_load->existingParsers() : 0;
    return QStringLiteral("%1 of %2 parsers busy").arg(busy).arg(existing);
}

// Example with few parsers busy and pings 250, 300, 9999 ... over ten replies: the lowest stays
// above 200, so the 11th call emits a ping slow-down. That call's own ping is not compared, and
// the minimum is reset. An overload lowers the speed-up counter by 50, but only while it is at
// least -99, so it never drops below -149.
void Tparser1::armsHints(int ping)
{
    const int busy = m_load ? m_load->busyParsers() : 0;
    if (busy < kBusyParsersLoaded) {
        if (++m_pingWindowCounter > kPingWindow) {
            if (m_lowestPing > kSlowPing)
                emit rateHint(-1, 1);
            m_lowestPing = kUnknownPing;
            m_pingWindowCounter = 0;
        } else if (ping < m_lowestPing) {
            m_lowestPing = ping;
        }
        if (++m_speedUpCounter > kSpeedUpAfter) {
            emit rateHint(1, 0);
            m_speedUpCounter = 0;
        }
    } else if (++m_cpuCounter > kCpuAfter) {
        emit rateHint(-1, 0);
        m_cpuCounter = 0;
        // An overload puts the next speed-up further off.
        if (m_speedUpCounter >= -99)
            m_speedUpCounter -= 50;
    }
}

// A null packet is neither counted nor passed on. Every other datagram counts toward the totals
// before typing, including parts that only wait in a store. Ownership moves to the consumer, and
// with no consumer the packet is freed. If identify throws, the type stays empty and the packet is
// still handed on.
void Tparser1::identifyPacket(PacketPtr packet, PacketSource source)
{
    if (!packet)
        return;
    ++m_statsPackets;
    m_statsBytes += packet->data.size();
    if (m_arms && (source == PacketSource::MassQuery || source == PacketSource::Queued))
        armsHints(packet->ping);

    QByteArray type;
    try {
        type = identify(*packet);
    } catch (const std::exception &e) {
        reportError(
            -99, QStringLiteral("parser.identify packet failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // Stored or dropped parts stop here; only whole replies reach the consumer.
    if (type == kMultipacket || !m_consumer)
        return;
    m_consumer->consume(IdentifiedPacket{std::move(packet), type, source});
}

QByteArray Tparser1::identify(Tpacket &packet)
{
    return identify(packet, m_clock.elapsed());
}

// Both stores drop stale sets first, so expiry depends on traffic arriving rather than on a timer.
// A split part that completes the set replaces the packet's data and ping, and the result then
// goes through the GameSpy check like any other datagram.
QByteArray Tparser1::identify(Tpacket &packet, qint64 nowMs)
{
    if (packet.data.size() < 4)
        return {};
    m_split.prune(nowMs);
    m_gamespy.prune(nowMs);

    if (SplitReassembler::isSplitPacket(packet.data)) {
        auto out = m_split.add(packet.ip.bytes(), packet.port, packet.data, packet.ping, nowMs);
        if (out.result != SplitReassembler::Result::Complete) {
            if (out.result == SplitReassembler::Result::Dropped && debugMode())
                debugLog(
                    LevelVerbose,
                    QStringLiteral("VUDP split part from %1 dropped: %2").arg(peerOf(packet), out.reason));
            return kMultipacket;
        }
        packet.data = std::move(out.payload);
        packet.ping = out.ping;
    }

    const QByteArray &data = packet.data;
    // A lone trailer: a GameSpy reply with nothing but "\final\" in part 1.
    if (data.startsWith(kFinal) && GameSpyReassembler::queryIdOf(data).part == 1)
        return {};

    // Backslash-led text that does not end in 0xFF goes to the GameSpy store. A Single result
    // leaves the packet unchanged.
    if (data.startsWith('\\') && quint8(data.back()) != 0xFF) {
        auto out = m_gamespy.add(packet.ip.bytes(), packet.port, data, packet.ping, nowMs);
        switch (out.result) {
        case GameSpyReassembler::Result::Single:
            break;
        case GameSpyReassembler::Result::Complete:
            packet.data = std::move(out.payload);
            packet.ping = out.ping;
            break;
        case GameSpyReassembler::Result::Dropped:
            if (debugMode())
                debugLog(
                    LevelVerbose,
                    QStringLiteral("VUDP GameSpy part from %1 dropped: %2").arg(peerOf(packet), out.reason));
            return kMultipacket;
        case GameSpyReassembler::Result::Stored:
            return kMultipacket;
        }
    }

    // Steam mode changes how some replies are typed. The whole, reassembled payload is logged as
    // Latin-1.
    const QByteArray type = packetTypeOf(packet.data, m_steamMode);
    if (m_showUdpIn)
        debugLog(LevelUdpIn,
                 QStringLiteral("UDP in from %1 type [%2] %3")
                     .arg(peerOf(packet), QString::fromLatin1(type), QString::fromLatin1(packet.data)));
    return type;
}

} // namespace vantix

#include "moc_Tparser1.cpp"
