// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/GameSpyReassembler.h"
#include "engine/GeoIpLookup.h"
#include "engine/IdentifiedPacket.h"
#include "engine/SplitReassembler.h"

#include <QElapsedTimer>
#include <QObject>
#include <atomic>

namespace vantix {

class ParserPoolLoad;

// The packet identifier: counts every reply, feeds ARMS with rate hints,
// types each datagram by its bytes, reassembles split and multi-part replies
// and hands every complete typed reply to the packet consumer (the parser
// pool). Lives on the engine's thread; the statistics and the GeoIP lookup
// may be read from any thread.
class Tparser1 : public QObject
{
    Q_OBJECT
public:
    explicit Tparser1(QObject *parent = nullptr);
    ~Tparser1() override;

    // Type given to a part that now waits in a store (never passed on).
    static constexpr const char *kMultipacket = "multipacket";

    void setConsumer(PacketConsumer *consumer) { m_consumer = consumer; }
    void setParserLoad(const ParserPoolLoad *load) { m_load = load; }
    void setArms(bool on) { m_arms = on; }
    bool arms() const { return m_arms; }
    void setSteamMode(bool on) { m_steamMode = on; }
    bool steamMode() const { return m_steamMode; }
    void setShowUdpIn(bool on) { m_showUdpIn = on; }
    bool showUdpIn() const { return m_showUdpIn; }

    // Totals since installation ("stats_bytecount", "stats_packetcount"),
    // for the settings layer to load and save.
    void setPersistentStats(qint64 bytes, qint64 packets);
    qint64 statsByteCount() const { return m_statsBytes.load(); }
    qint64 statsPacketCount() const { return m_statsPackets.load(); }

    GeoIpLookup &geoIp() { return m_geoIp; }
    const GeoIpLookup &geoIp() const { return m_geoIp; }

    // Entry of the read handlers: statistics, ARMS hints, typing,
    // reassembly and hand-off.
    void identifyPacket(PacketPtr packet, PacketSource source);
    // Types the packet, reassembling it when it is a part: the packet's data
    // and ping become the whole reply's. kMultipacket when it waits (or was
    // dropped as a part no reply can use).
    QByteArray identify(Tpacket &packet);
    QByteArray identify(Tpacket &packet, qint64 nowMs);

    // Asks the pool to end its idle parsers (the queue is being cleared).
    void terminateIdleParsers() { emit idleParsersTerminationRequested(); }

    int pendingSplitSets() const { return m_split.pendingSets(); }
    int pendingGameSpySets() const { return m_gamespy.pendingSets(); }
    // n + " of " + m + " parsers busy", for the status bar.
    QString parserStatusText() const;

signals:
    // ARMS: direction -1 slow down / 1 speed up; cause 0 CPU / 1 ping.
    void rateHint(int direction, int cause);
    void idleParsersTerminationRequested();

private:
    void armsHints(int ping);

    PacketConsumer *m_consumer = nullptr;
    const ParserPoolLoad *m_load = nullptr;
    GeoIpLookup m_geoIp;
    SplitReassembler m_split;
    GameSpyReassembler m_gamespy;
    QElapsedTimer m_clock;
    bool m_arms = true;
    bool m_steamMode = true;
    bool m_showUdpIn = false;
    std::atomic<qint64> m_statsBytes{0};
    std::atomic<qint64> m_statsPackets{0};
    // ARMS
    int m_cpuCounter = 0;
    int m_speedUpCounter = 0;
    int m_pingWindowCounter = 0;
    int m_lowestPing = kUnknownPing;
};

} // namespace vantix
