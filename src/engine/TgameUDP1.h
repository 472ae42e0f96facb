// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/ChallengeStore.h"
#include "engine/DatagramBatch.h"
#include "engine/PeerTable.h"
#include "engine/PingCache.h"
#include "engine/QueryComposer.h"
#include "engine/RecentPeers.h"
#include "engine/SendPacer.h"
#include "engine/SendQueue.h"
#include "engine/Tparser1.h"
#include "engine/UdpEngineConfig.h"
#include "engine/UdpPort.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace vantix {

class GameCatalog;

// The UDP engine ("VUDP"): four sockets on base .. base + 3 (main queries,
// direct queries, the join window, remote console), the paced send queue
// bufferout, the ping cache, the Source challenge store, ARMS and the packet
// identifier. Headless; it may be moved to a thread of its own, and then
// every method except the read-only counters must be called on that thread
// (QMetaObject::invokeMethod with a queued connection from elsewhere).
class TgameUDP1 : public QObject, private QuerySink
{
    Q_OBJECT
public:
    enum Socket { MainSocket = 0, DirectSocket = 1, JoinSocket = 2, RconSocket = 3 };

    explicit TgameUDP1(const UdpEngineConfig &config, const GameCatalog *catalog = nullptr,
                       QObject *parent = nullptr);
    ~TgameUDP1() override;

    // Binds the sockets and opens the country database; call on the
    // engine's thread. False when a socket could not be bound (error -3).
    bool start();
    // Rebinds the four sockets (network settings changed).
    bool bindSockets(int adapter, int basePort);
    int localPort(Socket socket) const;
    // The first local IPv4 address.
    QByteArray primaryAddress() const;

    void setConsumer(PacketConsumer *consumer) { m_parser->setConsumer(consumer); }
    // Off: replies on the main socket wait until readMain() (a caller that
    // sends in bursts reads once per burst instead of waking for each reply;
    // the kernel's arrival stamps keep the pings true).
    void setMainNotifying(bool on) { m_sockets[MainSocket]->setNotifying(on); }
    // Reads what had arrived when it was called (and at most one batch more).
    void readMain() { readPending(MainSocket); }
    int mainReceiveBuffer() const { return m_sockets[MainSocket]->receiveBufferSize(); }
    void setParserLoad(const ParserPoolLoad *load) { m_parser->setParserLoad(load); }
    void setCatalog(const GameCatalog *catalog) { m_composer.setCatalog(catalog); }
    Tparser1 &identifier() { return *m_parser; }
    GeoIpLookup &geoIp() { return m_parser->geoIp(); }

    // Sockets 1-4. Sockets 1-3 put the stored challenge on "U"/"V" requests.
    void send(const QByteArray &host, int port, const QByteArray &data);
    void sendDirect(const QByteArray &host, int port, const QByteArray &data);
    void joinquery(const QByteArray &host, int port, const QByteArray &data);
    void sendRcon(const QByteArray &host, int port, const QByteArray &data);

    // The send queue.
    void queueAtMiddle(PacketPtr packet);
    void queueAtEnd(PacketPtr packet);
    void clearbufferout();
    int bufferoutCount() const { return int(m_bufferout.size()); }
    // The queued datagrams, head first (for tests and the status window).
    QList<QByteArray> bufferoutData() const;

    void suspendSending();
    void resumeSending();
    bool isSuspended() const { return m_suspended; }

    void setPacketRate(int packetsPerSecond, bool quiet = false);
    void setByteRate(int bytesPerSecond);
    int packetRate() const { return m_pacer.packetRate(); }
    int byteRate() const { return m_pacer.byteRate(); }
    // ARMS hint; ignored during the hold-off after the last change.
    void rateHint(int direction, int cause);
    void setArms(bool on) { m_parser->setArms(on); }

    void setMassQuery(bool on) { m_massQuery = on; }
    bool massQuery() const { return m_massQuery; }
    void setShowUdpOut(bool on) { m_showUdpOut = on; }
    void setShowUdpIn(bool on) { m_parser->setShowUdpIn(on); }
    void setSteamMode(bool on) { m_parser->setSteamMode(on); }
    void setSmartQueryDisabled(bool on) { m_composer.setSmartQueryDisabled(on); }
    // Off: servers are asked only for what the list shows (see QueryComposer).
    void setDetailQueries(bool on) { m_composer.setDetailsWanted(on); }
    void setDefaultQueryType(const QByteArray &protocols) { m_composer.setDefaultQueryType(protocols); }

    // host (name or dotted address), port (0 = unknown), queued (through
    // bufferout) or direct (socket 2), protocol list ("Q3," ...; empty =
    // from the port).
    void send_query(const QByteArray &host, int port, bool queued, const QByteArray &protocols = {});
    // The codes of a list for one server, without resolving or probing.
    void perProtocolQuery(const QByteArray &address, int port, bool queued, const QByteArray &protocols)
    {
        m_composer.perProtocolQuery(address, port, queued, protocols);
    }
    QByteArray applyChallenge(const QByteArray &address, int port, const QByteArray &payload) const;
    // The same for a server by number; none (a name that did not resolve)
    // has no challenge.
    QByteArray applyChallenge(std::optional<quint32> ip, int port, const QByteArray &payload) const;
    // A 9-byte challenge reply from the sender ip (as a number): stored and
    // answered; true when it was one.
    bool challengeReplyCheck(QByteArrayView data, quint32 ip, int port, bool queued);
    void storeSourceChallenge(const Tpacket &packet);

    QByteArray resolveHost(const QByteArray &name) const;

    void flushPingCache() { m_pingCache.flush(); }
    int pingCacheCount() const { return m_pingCache.count(); }
    // Entries the ping cache holds before it drops the oldest.
    int pingCacheTrimAbove() const { return m_pingCache.trimAbove(); }
    int challengeCount() const { return m_challenges.count(); }
    // Milliseconds since this server last sent its challenge; none if never.
    std::optional<qint64> challengeAgeMs(quint32 ip, int port) const;
    // Nanoseconds since the last query to this server left, while it is
    // unanswered (its send time still held for the ping); none otherwise.
    std::optional<qint64> sinceLastSentNs(quint32 ip, int port) const;

    // Totals since installation for the settings layer (any thread).
    qint64 statsByteCount() const { return m_parser->statsByteCount(); }
    qint64 statsPacketCount() const { return m_parser->statsPacketCount(); }
    // Traffic since start (any thread).
    qint64 packetsReceived() const { return m_packetsReceived.load(); }
    qint64 bytesReceived() const { return m_bytesReceived.load(); }
    qint64 packetsSent() const { return m_packetsSent.load(); }
    qint64 bytesSent() const { return m_bytesSent.load(); }

signals:
    // A datagram on the remote-console socket. Shared so that it can cross
    // to the console's thread.
    void rconReply(std::shared_ptr<vantix::Tpacket> packet);

private:
    void queueQuery(PacketPtr packet, QueuePosition position) override;
    void sendQueryDirect(const QByteArray &address, int port, const QByteArray &data) override;

    // A datagram ready to leave, with what its departure must be noted under.
    struct Departure
    {
        QByteArray payload;
        quint32 ip = 0;
        int port = 0;
    };
    void sendOn(Socket socket, const QByteArray &host, int port, const QByteArray &data);
    // Resolves, puts on the challenge and logs; false when the host has no
    // address (the error is reported).
    bool prepare(Socket socket, QByteArrayView host, int port, const QByteArray &data, Departure *out);
    // Sends what prepare() made, in order, on one socket; one that cannot
    // leave is reported and the rest still go.
    void depart(Socket socket, std::vector<Departure> &departures);
    void readPending(Socket socket);
    void receive(Socket socket, const DatagramBatch::Received &datagram, qint64 arrivalNs);
    void schedulePacer();
    void pace();
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }
    // Local time of a datagram read at nowNs.
    QDateTime arrivalTime(qint64 nowNs);
    void notePendingInfo(quint32 ip, int port, const QByteArray &payload);
    static bool isChallengeReply(QByteArrayView data);

    UdpEngineConfig m_config;
    std::array<UdpPort *, 4> m_sockets{};
    Tparser1 *m_parser = nullptr;
    QueryComposer m_composer;
    QElapsedTimer m_clock;
    QDateTime m_arrival;
    qint64 m_arrivalMs = -1;
    PingCache m_pingCache;
    ChallengeStore m_challenges;
    RecentPeers m_recentPeers;
    SendPacer m_pacer;
    SendQueue<PacketPtr> m_bufferout;
    DatagramBatch m_batch;
    std::vector<Departure> m_departures;
    bool m_reading = false;
    QTimer *m_pacerTimer = nullptr;
    QTimer *m_armsHoldOff = nullptr;
    // Info queries sent without a challenge, so that a server answering one
    // with a challenge (Source since 2020) gets it again with the challenge.
    PeerTable<qint64> m_pendingInfo;
    bool m_suspended = false;
    bool m_showUdpOut = false;
    std::atomic<bool> m_massQuery{false};
    std::atomic<qint64> m_packetsReceived{0};
    std::atomic<qint64> m_bytesReceived{0};
    std::atomic<qint64> m_packetsSent{0};
    std::atomic<qint64> m_bytesSent{0};
};

} // namespace vantix
