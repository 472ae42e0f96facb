// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/TgameUDP1.h"

#include "engine/ArmsController.h"
#include "engine/Ipv4Text.h"
#include "engine/ReceiveClock.h"
#include "platform/HostAddresses.h"
#include "services/DebugLog.h"

#include <charconv>
#include <cstring>
#include <ctime>

namespace vantix {

namespace {

constexpr const char *kSocketRoles[4] = {"main query interface port", "secondary query interface port",
                                         "join-game query interface port", "RCON system port"};
constexpr qint64 kPendingInfoMs = 10000;
constexpr int kPendingInfoCapacity = 4096;

const QByteArray kFF4 = QByteArrayLiteral("\xFF\xFF\xFF\xFF");
const QByteArray kInfoQuery = QByteArrayLiteral("\xFF\xFF\xFF\xFF"
                                                "TSource Engine Query");

// A peer as one number: the pending info queries are looked up for every
// Source reply, and a text key cost an allocation each time.
quint64 peerKey(quint32 ip, int port)
{
    return quint64(ip) << 16 | quint16(port);
}

// Header of a reply, compared in place: building the prefix per datagram
// cost more than the comparison.
bool hasHeader(QByteArrayView data, char type)
{
    return data.size() >= 5 && data.startsWith(QByteArrayView("\xFF\xFF\xFF\xFF", 4)) && data[4] == type;
}

QString dottedText(quint32 address)
{
    return QString::fromLatin1(Ipv4Text::format(address).view());
}

} // namespace

TgameUDP1::TgameUDP1(const UdpEngineConfig &config, const GameCatalog *catalog, QObject *parent)
    : QObject(parent), m_config(config), m_composer(*this, catalog)
{
    m_clock.start();
    m_parser = new Tparser1(this);
    m_parser->setArms(config.arms);
    m_parser->setSteamMode(config.steamMode);
    m_parser->setShowUdpIn(config.showUdpIn);
    m_parser->setPersistentStats(config.statsByteCount, config.statsPacketCount);
    connect(m_parser, &Tparser1::rateHint, this, &TgameUDP1::rateHint);
    m_composer.setSmartQueryDisabled(config.smartQueryDisabled);
    m_showUdpOut = config.showUdpOut;
    m_pacer.setPacketRate(config.packetRate);
    m_pacer.setByteRate(config.byteRate);
    m_pingCache.setTrimAbove(config.pingCacheSize);

    for (int i = 0; i < 4; ++i) {
        // Queries go straight out of the chosen adapter, never through a
        // proxy relay: that would make every ping and sender address meaningless.
        auto *socket = new UdpPort(this);
        m_sockets[size_t(i)] = socket;
        connect(socket, &UdpPort::readable, this, [this, i] { readPending(Socket(i)); });
    }
    m_pacerTimer = new QTimer(this);
    m_pacerTimer->setSingleShot(true);
    m_pacerTimer->setTimerType(Qt::PreciseTimer);
    connect(m_pacerTimer, &QTimer::timeout, this, &TgameUDP1::pace);
    m_armsHoldOff = new QTimer(this);
    m_armsHoldOff->setSingleShot(true);
    m_armsHoldOff->setInterval(ArmsController::kHoldOffMs);
}

TgameUDP1::~TgameUDP1()
{
    for (UdpPort *socket : m_sockets)
        socket->close();
}

bool TgameUDP1::start()
{
    debugLog(LevelNormal, QStringLiteral("VUDP initialising"));
    const bool bound = bindSockets(m_config.adapter, m_config.basePort);
    m_parser->geoIp().open(m_config.installDir,
                           m_config.mapGeoIp ? GeoIpLookup::Load::Map : GeoIpLookup::Load::Copy);
    debugLog(LevelNormal, QStringLiteral("VUDP Sender and Parser Threads started"));
    return bound;
}

bool TgameUDP1::bindSockets(int adapter, int basePort)
{
    m_pacerTimer->stop();
    for (UdpPort *socket : m_sockets)
        socket->close();

    // Listing the adapters asks the kernel for every link and address; with
    // the wildcard binding it is only needed for the log.
    const std::vector<quint32> local = adapter >= 0 || DebugLog::instance().hasListeners()
                                           ? HostAddresses::localIpv4()
                                           : std::vector<quint32>();
    quint32 bindAddress = 0; // any
    if (adapter < 0) {
        // One wildcard binding covers every local address, loopback included.
        for (size_t n = 0; n < local.size(); ++n)
            debugLog(LevelNormal, QStringLiteral("VUDP is binding itself to interface %1 with IP : %2")
                                      .arg(n)
                                      .arg(dottedText(local[n])));
    } else if (size_t(adapter) < local.size()) {
        bindAddress = local[size_t(adapter)];
        debugLog(LevelNormal,
                 QStringLiteral("VUDP binding to specific interface : %1").arg(dottedText(bindAddress)));
    } else {
        reportError(
            -3, QStringLiteral("network adapter %1 does not exist - choose another network adapter in setup")
                    .arg(adapter));
        return false;
    }

    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        UdpPort *socket = m_sockets[size_t(i)];
        const quint16 port = basePort > 0 ? quint16(basePort + i) : 0;
        if (!socket->bind(bindAddress, port)) {
            reportError(-3, QStringLiteral("UDP port %1: %2 - choose another network adapter in setup")
                                .arg(port)
                                .arg(socket->errorString()));
            ok = false;
            continue;
        }
        if (i == MainSocket) {
            // A whole master list answers at once, and so do the servers of a
            // fast burst; the kernel caps this at its own limit (net.core.rmem_max)
            // and counts the memory only while datagrams wait.
            socket->setReceiveBufferSize(4 << 20);
            socket->setDontFragment(); // queries and list requests only, all small
        }
    }
    for (int i = 0; i < 4; ++i)
        debugLog(LevelNormal, QStringLiteral("VUDP Socket %1 configured : %2 (%3)")
                                  .arg(i + 1)
                                  .arg(localPort(Socket(i)))
                                  .arg(QLatin1String(kSocketRoles[i])));
    m_config.adapter = adapter;
    m_config.basePort = basePort;
    schedulePacer();
    return ok;
}

QByteArray TgameUDP1::primaryAddress() const
{
    // Asked for rarely: a lookup at each start cost a short run more.
    const std::vector<quint32> local = HostAddresses::localIpv4();
    return local.empty() ? QByteArray() : Ipv4Text::format(local.front()).bytes();
}

int TgameUDP1::localPort(Socket socket) const
{
    return m_sockets[size_t(socket)]->localPort();
}

QByteArray TgameUDP1::resolveHost(const QByteArray &name) const
{
    if (Ipv4Text::parse(name) || HostAddresses::isAddressLiteral(name))
        return name;
    if (debugMode())
        debugLog(LevelAlert,
                 QStringLiteral("Resolving host - resolving : %1 ...").arg(QString::fromLatin1(name)));
    const std::optional<quint32> found = HostAddresses::lookupIpv4(name);
    if (!found)
        return name;
    const QByteArray dotted = Ipv4Text::format(*found).bytes();
    if (debugMode())
        debugLog(LevelAlert, QStringLiteral("Resolving host - found %1").arg(QString::fromLatin1(dotted)));
    return dotted;
}

QByteArray TgameUDP1::applyChallenge(const QByteArray &address, int port, const QByteArray &payload) const
{
    return applyChallenge(Ipv4Text::parse(address), port, payload);
}

QByteArray TgameUDP1::applyChallenge(std::optional<quint32> ip, int port, const QByteArray &payload) const
{
    if (payload.size() != 5 || !payload.startsWith(kFF4) || (payload[4] != 'U' && payload[4] != 'V'))
        return payload;
    if (const auto challenge = ip ? m_challenges.find(*ip, port) : std::nullopt)
        return payload + *challenge;
    return kFF4 + 'W';
}

void TgameUDP1::notePendingInfo(quint32 ip, int port, const QByteArray &payload)
{
    // Only the plain info query; one that already carries a challenge is
    // the answer to the challenge, not a new question.
    static const QByteArray kInfoQueryEnded = kInfoQuery + '\0';
    if (payload != kInfoQuery && payload != kInfoQueryEnded)
        return;
    if (m_pendingInfo.size() >= kPendingInfoCapacity) {
        const qint64 now = m_clock.elapsed();
        m_pendingInfo.removeIf([now](quint64, qint64 askedMs) { return now - askedMs > kPendingInfoMs; });
        if (m_pendingInfo.size() >= kPendingInfoCapacity)
            m_pendingInfo.clear();
    }
    m_pendingInfo[peerKey(ip, port)] = m_clock.elapsed();
}

bool TgameUDP1::prepare(Socket index, QByteArrayView host, int port, const QByteArray &data, Departure *out)
{
    // A dotted address is its own resolution: no second look at it, and no
    // copy of its text (every queued query comes this way).
    std::optional<quint32> v4 = Ipv4Text::parse(host);
    if (!v4) {
        const QByteArray address = resolveHost(host.toByteArray());
        if (address == "255.255.255.255")
            v4 = RecentPeers::kBroadcast;
        else if (const auto resolved = Ipv4Text::parse(address))
            v4 = resolved;
        else
            v4 = HostAddresses::parseIpv4(address);
    }
    QByteArray payload = index == RconSocket ? data : applyChallenge(v4, port, data);
    if (m_showUdpOut) {
        QByteArray shown = payload;
        shown.replace('\0', ' ');
        debugLog(LevelUdpOut, QStringLiteral("UDP%1 out to %2:%3 data: %4")
                                  .arg(int(index) + 1)
                                  .arg(QString::fromLatin1(host))
                                  .arg(port)
                                  .arg(QString::fromLatin1(shown)));
    }
    if (!v4) {
        if (index == MainSocket)
            reportError(-95, QString::fromLatin1(host));
        reportError(index == JoinSocket ? -51 : -8,
                    QStringLiteral("%1:%2").arg(QString::fromLatin1(host)).arg(port));
        return false;
    }
    out->payload = std::move(payload);
    out->ip = *v4;
    out->port = port;
    return true;
}

void TgameUDP1::depart(Socket index, std::vector<Departure> &departures)
{
    const qintptr fd = m_sockets[size_t(index)]->descriptor();
    std::array<DatagramBatch::Outgoing, DatagramBatch::kSlots> out;
    size_t next = 0;
    while (next < departures.size()) {
        const size_t count = qMin(departures.size() - next, size_t(DatagramBatch::kSlots));
        for (size_t i = 0; i < count; ++i) {
            const Departure &d = departures[next + i];
            out[i] = {QByteArrayView(d.payload), d.ip, d.port};
        }
        // The send time is read just before the datagrams are handed over: on
        // loopback a reply may be on its way back before the call returns,
        // and a time read afterwards would shorten the ping.
        const qint64 sentNs = nowNs();
        int error = 0;
        const int sent = DatagramBatch::send(fd, std::span(out.data(), count), &error);
        const qint64 sentMs = m_clock.elapsed();
        for (int i = 0; i < sent; ++i) {
            const Departure &d = departures[next + size_t(i)];
            ++m_packetsSent;
            m_bytesSent += d.payload.size();
            m_recentPeers.note(d.ip, d.port, sentMs);
            if (index != RconSocket)
                notePendingInfo(d.ip, d.port, d.payload);
            m_pingCache.add(d.ip, d.port, sentNs);
        }
        next += size_t(sent);
        if (sent == 0) {
            const Departure &d = departures[next];
            reportError(index == JoinSocket ? -51 : -8,
                        QStringLiteral("%1:%2 %3")
                            .arg(QString::fromLatin1(Ipv4Text::format(d.ip).view()))
                            .arg(d.port)
                            .arg(fd < 0 ? QStringLiteral("socket not bound")
                                        : QString::fromLocal8Bit(std::strerror(error))));
            ++next;
        }
    }
}

void TgameUDP1::sendOn(Socket index, const QByteArray &host, int port, const QByteArray &data)
{
    std::vector<Departure> one(1);
    if (prepare(index, host, port, data, &one.front()))
        depart(index, one);
}

void TgameUDP1::send(const QByteArray &host, int port, const QByteArray &data)
{
    sendOn(MainSocket, host, port, data);
}

void TgameUDP1::sendDirect(const QByteArray &host, int port, const QByteArray &data)
{
    sendOn(DirectSocket, host, port, data);
}

void TgameUDP1::joinquery(const QByteArray &host, int port, const QByteArray &data)
{
    sendOn(JoinSocket, host, port, data);
}

void TgameUDP1::sendRcon(const QByteArray &host, int port, const QByteArray &data)
{
    sendOn(RconSocket, host, port, data);
}

void TgameUDP1::readPending(Socket index)
{
    // Whatever a reply sets off runs before the next read; should it find
    // its way back here, the loop below reads on once it returns.
    if (m_reading)
        return;
    m_reading = true;
    const qintptr fd = m_sockets[size_t(index)]->descriptor();
    // What was waiting when the read began, and no more: on a machine too
    // busy to keep up, replies streaming in kept this loop going for as long
    // as the stream lasted, and nothing was sent meanwhile (not even the
    // answers to Source challenges, whose servers were then asked again).
    // What is left wakes the socket again after the timers had their turn.
    const qint64 startNs = nowNs();
    for (;;) {
        const auto batch = m_batch.read(fd);
        if (batch.empty())
            break;
        // One clock pair for the batch: each datagram's age is taken from the
        // same moment, so the time spent on the ones before it does not count.
        timespec real{};
        clock_gettime(CLOCK_REALTIME, &real);
        const qint64 realNs = qint64(real.tv_sec) * 1'000'000'000 + real.tv_nsec;
        const qint64 monoNs = nowNs();
        bool cameLater = false;
        for (const DatagramBatch::Received &datagram : batch) {
            const qint64 arrivalNs = ReceiveClock::arrivalFromStamp(datagram.stampNs, realNs, monoNs);
            cameLater = cameLater || arrivalNs > startNs;
            receive(index, datagram, arrivalNs);
        }
        if (batch.size() < size_t(DatagramBatch::kSlots) || cameLater)
            break;
    }
    m_reading = false;
}

void TgameUDP1::receive(Socket index, const DatagramBatch::Received &datagram, qint64 arrivalNs)
{
    if (!datagram.ipv4)
        return; // the sockets are IPv4; nothing else can be answered or named
    ++m_packetsReceived;
    m_bytesReceived += datagram.data.size();
    const int ping = m_pingCache.take(datagram.ip, datagram.port, arrivalNs);
    // A challenge is answered here and goes no further: no record is made
    // of it (half of a Source run's replies are challenges).
    if (index != RconSocket && isChallengeReply(datagram.data)) {
        if (!m_recentPeers.contains(datagram.ip, datagram.port)) {
            // A challenge we never asked for: following it would send
            // queries wherever the sender likes.
            if (m_parser->showUdpIn())
                debugLog(LevelUdpIn, QStringLiteral("UDP in from %1:%2 unsolicited challenge ignored")
                                         .arg(Ipv4Text::format(datagram.ip).toString())
                                         .arg(datagram.port));
            return;
        }
        challengeReplyCheck(datagram.data, datagram.ip, datagram.port, index == MainSocket);
        return;
    }
    auto packet = std::make_unique<Tpacket>();
    packet->data = datagram.data.toByteArray();
    packet->ip = Ipv4Text::format(datagram.ip);
    packet->port = datagram.port;
    packet->ping = ping;
    packet->time = arrivalTime(arrivalNs);

    if (index == RconSocket) {
        emit rconReply(std::shared_ptr<Tpacket>(std::move(packet)));
        return;
    }
    if (hasHeader(packet->data, 'I') && !m_pendingInfo.empty())
        m_pendingInfo.erase(peerKey(datagram.ip, packet->port));
    const PacketSource source = index == DirectSocket ? PacketSource::Direct
                                : index == JoinSocket ? PacketSource::Join
                                : m_massQuery         ? PacketSource::MassQuery
                                                      : PacketSource::Queued;
    m_parser->identifyPacket(std::move(packet), source);
}

QDateTime TgameUDP1::arrivalTime(qint64 nowNs)
{
    // The local time takes a time-zone lookup; replies arrive in bursts, and
    // within one millisecond they share the time (it is kept to the ms anyway).
    const qint64 ms = nowNs / 1'000'000;
    if (ms != m_arrivalMs || !m_arrival.isValid()) {
        m_arrival = QDateTime::currentDateTime();
        m_arrivalMs = ms;
    }
    return m_arrival;
}

void TgameUDP1::storeSourceChallenge(const Tpacket &packet)
{
    if (const auto ip = Ipv4Text::parse(packet.ip.view()); ip && packet.data.size() >= 9)
        m_challenges.store(*ip, packet.port, QByteArrayView(packet.data).sliced(5, 4), m_clock.elapsed());
}

std::optional<qint64> TgameUDP1::challengeAgeMs(quint32 ip, int port) const
{
    if (const auto at = m_challenges.storedAtMs(ip, port))
        return m_clock.elapsed() - *at;
    return std::nullopt;
}

std::optional<qint64> TgameUDP1::sinceLastSentNs(quint32 ip, int port) const
{
    if (const auto sent = m_pingCache.newestSentNs(ip, port))
        return nowNs() - *sent;
    return std::nullopt;
}

bool TgameUDP1::isChallengeReply(QByteArrayView data)
{
    return data.size() == 9 && hasHeader(data, 'A');
}

bool TgameUDP1::challengeReplyCheck(QByteArrayView data, quint32 ipNumber, int port, bool queued)
{
    if (!isChallengeReply(data))
        return false;
    const QByteArrayView challenge = data.sliced(5, 4);
    const qint64 nowMs = m_clock.elapsed();
    const bool answer = m_challenges.store(ipNumber, port, challenge, nowMs);
    const ShortString<15> ipText = Ipv4Text::format(ipNumber);
    if (m_parser->showUdpIn())
        debugLog(LevelUdpIn, QStringLiteral("UDP in from %1:%2 type [SQ_CHALLENGEREPLY] %3")
                                 .arg(ipText.toString())
                                 .arg(port)
                                 .arg(QString::fromLatin1(data)));
    if (!answer)
        return true;
    const QByteArray ip = ipText.bytes();
    // The row is looked up once: every challenge of a run comes this way.
    static const QueryProtocol *const challenged = findQueryProtocol("SQ_CHALLENGED");
    m_composer.sendRow(*challenged, ip, port, queued);
    // Source servers since 2020 answer the info query itself with a
    // challenge and want it again with the challenge appended.
    if (m_pendingInfo.empty())
        return true;
    const quint64 pendingKey = peerKey(ipNumber, port);
    if (const qint64 *askedMs = m_pendingInfo.find(pendingKey);
        askedMs && nowMs - *askedMs <= kPendingInfoMs) {
        m_pendingInfo.erase(pendingKey);
        QByteArray retry;
        retry.reserve(kInfoQuery.size() + 1 + challenge.size());
        retry.append(kInfoQuery).append('\0').append(challenge);
        if (queued) {
            auto p = std::make_unique<Tpacket>();
            p->data = std::move(retry);
            p->ip = ipText;
            p->port = port;
            queueQuery(std::move(p), QueuePosition::End);
        } else if (!m_composer.smartQueryDisabled()) {
            sendDirect(ip, port, retry);
        }
    }
    return true;
}

void TgameUDP1::queueQuery(PacketPtr packet, QueuePosition position)
{
    if (position == QueuePosition::Middle)
        queueAtMiddle(std::move(packet));
    else
        queueAtEnd(std::move(packet));
}

void TgameUDP1::sendQueryDirect(const QByteArray &address, int port, const QByteArray &data)
{
    sendDirect(address, port, data);
}

void TgameUDP1::queueAtMiddle(PacketPtr packet)
{
    m_bufferout.insertMiddle(std::move(packet));
    schedulePacer();
}

void TgameUDP1::queueAtEnd(PacketPtr packet)
{
    m_bufferout.pushBack(std::move(packet));
    schedulePacer();
}

QList<QByteArray> TgameUDP1::bufferoutData() const
{
    QList<QByteArray> out;
    m_bufferout.forEach([&out](const PacketPtr &p) { out.append(p->data); });
    return out;
}

void TgameUDP1::clearbufferout()
{
    if (m_bufferout.empty())
        return;
    m_pacerTimer->stop();
    m_parser->terminateIdleParsers();
    m_bufferout.clear();
    schedulePacer();
}

void TgameUDP1::suspendSending()
{
    m_suspended = true;
    m_pacerTimer->stop();
    debugLog(LevelNormal, QStringLiteral("VUDP sending has been suspended"));
}

void TgameUDP1::resumeSending()
{
    m_suspended = false;
    debugLog(LevelNormal, QStringLiteral("VUDP sending has been resumed"));
    schedulePacer();
}

void TgameUDP1::setPacketRate(int packetsPerSecond, bool quiet)
{
    m_pacer.setPacketRate(packetsPerSecond);
    if (!quiet)
        debugLog(
            LevelNormal,
            QStringLiteral("VUDP packet rate has been set to %1 packets/second").arg(m_pacer.packetRate()));
}

void TgameUDP1::setByteRate(int bytesPerSecond)
{
    m_pacer.setByteRate(bytesPerSecond);
    debugLog(LevelNormal,
             QStringLiteral("VUDP data rate has been set to %1 bytes/second").arg(m_pacer.byteRate()));
}

void TgameUDP1::rateHint(int direction, int cause)
{
    if (m_armsHoldOff->isActive())
        return;
    const auto step = ArmsController::adjust(m_pacer.packetRate(), direction, cause);
    if (!step)
        return;
    debugLog(LevelVerbose, step->logLine);
    m_armsHoldOff->start();
    setPacketRate(step->rate, true);
}

void TgameUDP1::schedulePacer()
{
    if (!m_suspended && !m_pacerTimer->isActive())
        m_pacerTimer->start(0);
}

void TgameUDP1::pace()
{
    // What may leave now goes in one call per kSlots datagrams; the pacer
    // still decides for each one, and learns when the call returned.
    m_departures.clear();
    int prepared = 0;
    const auto flush = [&] {
        if (m_departures.empty())
            return;
        depart(MainSocket, m_departures);
        if (prepared > 0)
            m_pacer.noteDeparture(prepared, nowNs());
        m_departures.clear();
        prepared = 0;
    };
    while (!m_suspended) {
        if (m_bufferout.empty()) {
            m_massQuery = false;
            break;
        }
        const qint64 now = nowNs();
        const qint64 wait =
            m_config.pacedByCaller ? 0 : m_pacer.delayFor(now, int(m_bufferout.front()->data.size()));
        if (wait > 0) {
            if (!m_departures.empty()) {
                // Handing them over takes time of its own: look again after.
                flush();
                continue;
            }
            // A timer sleeps whole milliseconds; at rates above a thousand a
            // second that would cut the rate down. Shorter waits come back
            // on the next turn of the event loop.
            m_pacerTimer->start(wait < 1'000'000 ? 0 : int((wait + 999'999) / 1'000'000));
            return;
        }
        PacketPtr packet = std::move(m_bufferout.front());
        m_bufferout.popFront();
        try {
            Departure departure;
            if (prepare(MainSocket, packet->ip.view(), packet->port, packet->data, &departure))
                m_departures.push_back(std::move(departure));
        } catch (const std::exception &e) {
            reportError(-39, QStringLiteral("%1:%2 %3")
                                 .arg(packet->ip.toString())
                                 .arg(packet->port)
                                 .arg(QString::fromLocal8Bit(e.what())));
        }
        if (!m_config.pacedByCaller) {
            m_pacer.recordSend(now, int(packet->data.size()));
            ++prepared;
        }
        if (m_departures.size() == size_t(DatagramBatch::kSlots))
            flush();
    }
    flush();
}

void TgameUDP1::send_query(const QByteArray &host, int port, bool queued, const QByteArray &protocols)
{
    try {
        const QByteArray address = resolveHost(host);
        if (m_bufferout.empty() && !queued)
            m_pingCache.flush();
        m_composer.sendQuery(address, port, queued, protocols);
    } catch (const std::exception &) {
        debugLog(LevelAlert, QStringLiteral("VUDP.send_query could not send query to %1:%2")
                                 .arg(QString::fromLatin1(host))
                                 .arg(port));
    }
}

} // namespace vantix

#include "moc_TgameUDP1.cpp"
