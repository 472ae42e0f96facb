// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/QueryRun.h"

#include "engine/Ipv4Text.h"
#include "engine/TgameUDP1.h"
#include "parsing/ParserPool.h"
#include "platform/HostAddresses.h"

#include <QEventLoop>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace vantix {

namespace {

// With the settings' sender the queue is kept short and topped up often.
constexpr int kTickMs = 1;
// With --rate the datagrams go out in small bursts (at most kBurstSeconds'
// worth): replies then come back in bursts too, and each wake-up handles
// many, which costs far less per reply than a wake-up for each.
constexpr int kOwnRateTickMs = 5;
// With the settings' sender, only this many datagrams wait in its queue, so
// that a server's try is timed from when it really leaves.
constexpr int kFeedDepth = 2;
// Bursts after a late tick stay within this share of a second.
constexpr double kBurstSeconds = 0.010;
constexpr qint64 kMinRetryNs = 20'000'000;
constexpr qint64 kFirstRetryNs = 500'000'000;
// Each postponement needs something new to have happened to the server (a
// datagram out, a challenge in), which a server could keep doing; a bound
// all the same.
constexpr int kMaxPostpones = 4;
constexpr qint64 kMaxLingerNs = 300'000'000;
constexpr qint64 kProgressNs = 250'000'000;
// Longest sleep while waiting for tries and time-outs; the replies and
// new servers that matter wake the run sooner.
constexpr qint64 kMaxIdleNs = 1'000'000'000;

const QByteArray kSourceInfoQuery("\xFF\xFF\xFF\xFFTSource Engine Query\0", 25);
const QByteArray kPlayersRequest("\xFF\xFF\xFF\xFFU", 5);

bool isMasterListType(const QByteArray &type)
{
    return type.endsWith("_serverlist") || type.endsWith("_serverlist_large");
}

// Every datagram sent has had a reply and no reply waits for its other
// parts: lingering could only wait for nothing. Each reply takes its query's
// entry from the ping cache; past the cache's trim the count no longer says
// that, and the run lingers as before.
bool nothingOnItsWay(TgameUDP1 &engine)
{
    return engine.packetsSent() <= engine.pingCacheTrimAbove() && engine.pingCacheCount() == 0 &&
           engine.identifier().pendingSplitSets() == 0 && engine.identifier().pendingGameSpySets() == 0;
}

} // namespace

QueryRun::QueryRun(const QueryOptions &options, Settings settings, const GameCatalog *catalog,
                   QObject *parent)
    : QObject(parent), m_options(options), m_settings(std::move(settings))
{
    UdpEngineConfig config = m_settings.engine;
    config.basePort = 0; // never take the window's ports
    // Lookups touch a few pages of the country database; reading all 2 MB of
    // it costs a small run more than every lookup together.
    config.mapGeoIp = true;
    m_ownRate = m_options.packetRate.has_value();
    if (m_options.byteRate)
        config.byteRate = *m_options.byteRate;
    if (m_ownRate) {
        // The asked rate is kept here, alone: the engine sends whatever it
        // is given at once and ARMS does not move it.
        config.packetRate = 1'000'000;
        config.byteRate = 1'000'000'000;
        config.arms = false;
        config.pacedByCaller = true;
    }
    // Whatever was sent in the last two seconds may still be answered: a
    // dropped send time would show as ping 9999.
    const int rate = m_ownRate ? *m_options.packetRate : m_settings.engine.packetRate;
    config.pingCacheSize = int(qBound<qint64>(qint64(config.pingCacheSize), 2 * qint64(rate), 400000));
    m_engine = new TgameUDP1(config, catalog, this);
    // Players and rules are printed only in JSON, and a filter may look at
    // anything; otherwise they are neither asked for nor kept.
    const bool details = m_options.style == OutputStyle::Json || !m_settings.filterScript.isEmpty();
    m_sink.setKeepDetails(details);
    m_engine->setDetailQueries(details);

    ParseContext context;
    // Only JSON shows the country and only a filter may look at it: without
    // details a reply is not looked up at all.
    if (details) {
        TgameUDP1 *engine = m_engine;
        context.country = [engine](const QByteArray &ip) { return engine->geoIp().countryCode(ip); };
    }
    context.keepRules = details;
    context.keepPlayers = details;
    m_pool = std::make_unique<ParserPool>(m_sink, context);
    // This thread only waits for replies: parsing here costs no hand-off.
    m_pool->setParseOnCaller(true);
    m_pool->setFilterCompiler(&m_compiler);
    if (!m_settings.filterScript.isEmpty())
        m_pool->setFilter(m_settings.filterName, m_settings.filterScript);
    m_engine->setConsumer(this);
    m_engine->setParserLoad(nullptr);

    m_ticker.setInterval(m_ownRate ? kOwnRateTickMs : kTickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &QueryRun::tick);
}

QueryRun::~QueryRun()
{
    m_engine->setConsumer(nullptr);
    m_pool->stop();
}

bool QueryRun::start(QString *error)
{
    if (!m_engine->start()) {
        *error = QStringLiteral("the UDP sockets could not be bound");
        return false;
    }
    // Replies may wait a tick (and a late one) in the socket only when the
    // socket holds a burst's worth of large ones with room to spare; the
    // kernel counts some 4 KB a datagram against it.
    if (m_ownRate)
        m_burstReadFits = 4 * *m_options.packetRate * kBurstSeconds * 4096 <= m_engine->mainReceiveBuffer();
    return true;
}

bool QueryRun::addServer(QByteArrayView host, int port, QByteArrayView protocols)
{
    const std::optional<QByteArray> ip = dottedAddressOf(host);
    if (!ip)
        return false;
    const int slot = m_sink.addTarget(*ip, port);
    if (slot < int(m_targets.size()))
        return true; // asked twice: queried once
    Target t;
    t.protocols = protocolSet(protocols);
    m_targets.push_back(t);
    wake(); // one listed by the master while the run waits
    return true;
}

quint16 QueryRun::protocolSet(QByteArrayView protocols)
{
    if (!m_protocolSets.isEmpty()) {
        const QByteArray &last = m_protocolSets.at(m_lastProtocols);
        if (last.size() == protocols.size() &&
            (protocols.isEmpty() ||
             std::memcmp(last.constData(), protocols.data(), size_t(protocols.size())) == 0))
            return m_lastProtocols;
    }
    const QByteArray key = protocols.toByteArray();
    const auto it = m_protocolIndex.constFind(key);
    if (it != m_protocolIndex.constEnd()) {
        m_lastProtocols = it.value();
        return it.value();
    }
    if (m_protocolSets.size() > 0xFFFF)
        return 0; // cannot happen with real game codes; the first list stands in
    const auto index = quint16(m_protocolSets.size());
    m_protocolSets.append(key);
    m_protocolIndex.insert(key, index);
    m_lastProtocols = index;
    return index;
}

std::optional<QByteArray> QueryRun::dottedAddressOf(QByteArrayView host) const
{
    // Borrowed, not copied: whoever keeps the address copies it.
    if (Ipv4Text::parse(host))
        return QByteArray::fromRawData(host.data(), host.size());
    // A name is looked up, and an address written another way ("127.1") is
    // kept in the dotted form its replies come back from. A name that stays
    // a name has no address: querying it would only wait out its tries and
    // list it cut to the width of an address.
    const std::optional<quint32> number =
        HostAddresses::parseIpv4(m_engine->resolveHost(QByteArray::fromRawData(host.data(), host.size())));
    if (!number)
        return std::nullopt;
    return Ipv4Text::format(*number).bytes();
}

bool QueryRun::addMaster(const QueryAddress &master, const QByteArray &code, const QByteArray &query)
{
    MasterRequest request;
    const std::optional<QByteArray> host = dottedAddressOf(master.host);
    if (!host)
        return false;
    request.host = *host;
    request.port = master.port;
    if (code == "SQ") {
        request.kind = MasterKind::Steam;
        request.region = 255;
    } else {
        request.kind = MasterKind::Quake3;
        request.query = query;
    }
    MasterListQuery::Hooks hooks;
    hooks.send = [this](const QByteArray &host, int port, const QByteArray &datagram) {
        m_engine->send(host, port, datagram);
    };
    hooks.addPlaceholders = [this](std::vector<ServerPtr> placeholders) {
        m_listedCount += int(placeholders.size());
        if (!m_options.listOnly)
            return; // they are queried: the sink has them
        // Kept as the very text printed: an array per entry cost more than the entry.
        for (const ServerPtr &p : placeholders) {
            char port[12];
            const auto end = std::to_chars(port, port + sizeof port, p->port).ptr;
            m_listedLines.append(p->ip.data(), size_t(p->ip.size()));
            m_listedLines += ':';
            m_listedLines.append(port, size_t(end - port));
            m_listedLines += '\n';
        }
    };
    if (!m_options.listOnly) {
        hooks.queueQuery = [this](const QByteArray &ip, int port, const QByteArray &gametype) {
            addServer(ip, port, m_options.game.isEmpty() ? gametype : m_options.game);
        };
    }
    MasterListQuery::Options options;
    options.autoQuery = !m_options.listOnly;
    // A script waits for us: the list is over soon after its end marker,
    // and a stream that stops without one has lost its last datagram.
    options.settleMs = 50;
    options.idleTimeoutMs = 500;
    // Every entry: a datagram lost anywhere is found by asking again until
    // a pass brings nothing new.
    options.confirmList = true;
    options.passes = 6;
    m_master = std::make_unique<MasterListQuery>(std::move(request), std::move(hooks), options);
    connect(m_master.get(), &MasterListQuery::finished, this, [this](MasterListQuery::Outcome outcome, int) {
        m_masterOutcome = outcome;
        wake();
    });
    m_master->start();
    return true;
}

void QueryRun::consume(IdentifiedPacket packet)
{
    // Master lists are read here, on the engine's thread, where the list
    // download lives; everything else goes to the parser threads.
    if (isMasterListType(packet.type)) {
        if (m_master)
            m_master->handleDatagram(packet.type, *packet.packet);
        return;
    }
    m_pool->consume(std::move(packet));
    if (m_sink.answeredCount() >= int(m_targets.size()) && !m_done) {
        // Every server has answered: see at once whether anything is still
        // on its way instead of at the next tick (up to a whole burst away).
        if (m_ticker.interval() != 0 || !m_ticker.isActive()) {
            m_idle = false;
            m_ticker.start(0);
        }
        return;
    }
    // While the run lingers, an answer may bring more queries to send (and
    // wait for). The first answer of all gives the round trip: the servers
    // asked before it are then due again long before the first guess, which
    // an idle run would otherwise sleep out (half a second for a lost reply).
    if (m_idle && (m_lingerUntil >= 0 || !m_unmeasured.empty()))
        wake();
}

int QueryRun::exec()
{
    m_clock.start();
    m_lastRefill = 0;
    m_tokens = 1;
    m_byteTokens = m_options.byteRate ? *m_options.byteRate * kBurstSeconds : 0;
    QEventLoop loop;
    connect(this, &QueryRun::finished, &loop, &QEventLoop::quit);
    m_ticker.start();
    tick();
    if (!m_done)
        loop.exec();
    m_ticker.stop();
    if (m_settings.progress)
        showProgress(true);
    m_pool->stop();
    if (m_master && m_masterOutcome != MasterListQuery::Outcome::Complete)
        return 1;
    return m_sink.answeredCount() >= int(m_targets.size()) ? 0 : 1;
}

bool QueryRun::maySend()
{
    if (!m_ownRate)
        return m_engine->bufferoutCount() < kFeedDepth;
    if (m_tokens < 1)
        return false;
    return !m_options.byteRate || m_byteTokens > 0;
}

qint64 QueryRun::sendTo(int index, qint64 now, qint64 retryNs)
{
    Target &target = m_targets[size_t(index)];
    int port = 0;
    m_sink.addressOf(index, &m_sendIp, &port);
    const QByteArray &ip = m_sendIp;
    const int before = m_engine->bufferoutCount();
    const QByteArray challenge = target.tries > 0 ? storedChallenge(ip, port) : QByteArray();
    if (!challenge.isEmpty()) {
        // A Source server that gave us its challenge answers the same one for
        // two seconds, which the engine (rightly) does not follow again: the
        // info query goes with the challenge it already has.
        auto packet = std::make_unique<Tpacket>();
        packet->data = kSourceInfoQuery + challenge;
        packet->ip = ip;
        packet->port = port;
        m_engine->queueAtEnd(std::move(packet));
    } else {
        m_engine->send_query(ip, port, true, m_protocolSets[target.protocols]);
    }
    if (m_ownRate)
        m_tokens -= qMax(1, m_engine->bufferoutCount() - before);
    ++target.tries;
    target.postponed = 0;
    if (target.tries > 1)
        m_sink.noteRetried(index);
    const bool last = target.tries > m_options.retries;
    if (!last && !m_measured)
        m_unmeasured.push_back({now, index, 1, target.tries});
    return now + (last ? qint64(m_options.timeoutMs) * 1'000'000 : backedOff(retryNs, target.tries));
}

bool QueryRun::roundTripKnown() const
{
    double mean = 0;
    double deviation = 0;
    return m_sink.roundTrip(&mean, &deviation);
}

void QueryRun::refileUnmeasured()
{
    // A datagram lost from the first burst would otherwise wait out the
    // first guess (half a second) while its neighbours took milliseconds.
    if (m_unmeasured.empty() || !roundTripKnown())
        return;
    const qint64 delay = retryDelayNs();
    for (const Due &sent : m_unmeasured) {
        if (!m_sink.answered(sent.first) && m_targets[size_t(sent.first)].tries == sent.tries)
            m_due.push({sent.at + delay, sent.first, 1, sent.tries});
    }
    m_unmeasured.clear();
}

QByteArray QueryRun::storedChallenge(const QByteArray &ip, int port) const
{
    // The engine puts a server's stored challenge on a players request.
    const QByteArray withChallenge = m_engine->applyChallenge(ip, port, kPlayersRequest);
    if (withChallenge.size() != kPlayersRequest.size() + 4 || !withChallenge.startsWith(kPlayersRequest))
        return {};
    return withChallenge.mid(kPlayersRequest.size());
}

qint64 QueryRun::backedOff(qint64 retryNs, int tries) const
{
    // Each try waits twice as long as the one before (up to eight times the
    // first), as TCP does: a server or a path slowed down by load would
    // otherwise be sent more while it is least able to answer. Lost datagrams
    // are rarely lost twice, so the second try still comes after one delay.
    const int doublings = qBound(0, tries - 1, 3);
    return qMin(retryNs << doublings, qMax(retryNs, qint64(m_options.timeoutMs) * 1'000'000));
}

qint64 QueryRun::postponeNs(int index, qint64 retryNs)
{
    // A try is decided at a tick, but its datagram leaves when the engine
    // gets to it; a Source server that wants its challenge answers in two
    // round trips, the second from when the query with the challenge left.
    // Counted from the decision, a busy machine (or a far server) asked
    // many again whose answers were on their way. The last datagram out and
    // the challenge in are what a reply can still answer.
    Target &target = m_targets[size_t(index)];
    if (target.postponed >= kMaxPostpones)
        return 0;
    int port = 0;
    m_sink.addressOf(index, &m_sendIp, &port);
    const std::optional<quint32> ip = Ipv4Text::parse(m_sendIp);
    if (!ip)
        return 0;
    std::optional<qint64> sinceNs = m_engine->sinceLastSentNs(*ip, port);
    if (m_engine->challengeCount() > 0) {
        if (const std::optional<qint64> ageMs = m_engine->challengeAgeMs(*ip, port))
            sinceNs = qMin(sinceNs.value_or(*ageMs * 1'000'000), *ageMs * 1'000'000);
    }
    const qint64 delayNs = backedOff(retryNs, target.tries);
    if (!sinceNs || *sinceNs >= delayNs)
        return 0;
    ++target.postponed;
    return delayNs - *sinceNs;
}

qint64 QueryRun::retryDelayNs() const
{
    double mean = 0;
    double deviation = 0;
    const qint64 timeout = qint64(m_options.timeoutMs) * 1'000'000;
    if (!m_sink.roundTrip(&mean, &deviation))
        return qMin(timeout, kFirstRetryNs);
    const qint64 rto = qint64((mean + 4 * deviation + 5) * 1e6);
    return qBound(qMin(kMinRetryNs, timeout), rto, timeout);
}

bool QueryRun::allDone() const
{
    if (m_master && m_masterOutcome == MasterListQuery::Outcome::Running)
        return false;
    if (m_nextFresh < m_targets.size())
        return false;
    // A probed server answers each probe that fits it: its first answer
    // (often the short info reply) is not its best while the probes that
    // ask for players and rules still wait in the send queue.
    if (m_engine && m_engine->bufferoutCount() > 0)
        return false;
    return m_due.empty() || m_sink.answeredCount() >= int(m_targets.size());
}

void QueryRun::tick()
{
    // Answers first: no retry for a server that answered. The read takes
    // what had come by now, so that is the moment the retries are due by.
    // Between bursts the socket wakes us for replies too, but a tick may
    // come first: one waiting reply would otherwise be asked for again.
    const qint64 now = m_clock.nsecsElapsed();
    m_engine->readMain();
    if (m_ownRate) {
        const double seconds = double(now - m_lastRefill) / 1e9;
        const double rate = *m_options.packetRate;
        m_tokens = qMin(m_tokens + rate * seconds, qMax(1.0, rate * kBurstSeconds));
        if (m_options.byteRate) {
            const qint64 sent = m_engine->bytesSent();
            m_byteTokens = qMin(m_byteTokens + *m_options.byteRate * seconds - double(sent - m_lastBytesSent),
                                qMax(1500.0, *m_options.byteRate * kBurstSeconds));
            m_lastBytesSent = sent;
        }
        m_lastRefill = now;
    }

    refileUnmeasured();
    // Replies are read on this thread, between ticks: the round trip they
    // measure stays as it is while this tick sends.
    const qint64 retryNs = retryDelayNs();
    m_measured = roundTripKnown();
    // Tries again first: a server that has been waiting goes before new ones.
    while (!m_due.empty() && m_due.top().at <= now) {
        Due due = m_due.top();
        m_due.pop();
        bool blocked = false;
        for (; due.count > 0; ++due.first, --due.count) {
            const int index = due.first;
            // Answered, or filed again since (see refileUnmeasured).
            if (m_sink.answered(index) || m_targets[size_t(index)].tries != due.tries)
                continue;
            if (const qint64 wait = postponeNs(index, retryNs); wait > 0) {
                m_due.push({now + wait, index, 1, due.tries});
                continue;
            }
            if (m_targets[size_t(index)].tries > m_options.retries) {
                ++m_givenUp;
                continue;
            }
            if (!maySend()) {
                blocked = true;
                break;
            }
            const qint64 at = sendTo(index, now, retryNs);
            m_due.push({at, index, 1, m_targets[size_t(index)].tries});
        }
        if (blocked) {
            m_due.push(due); // the rest waits for the next tick
            break;
        }
    }
    // The fresh targets of this tick are due again together.
    Due fresh{0, 0, 0, 1};
    while (m_nextFresh < m_targets.size() && maySend()) {
        const int index = int(m_nextFresh++);
        const qint64 at = sendTo(index, now, retryNs);
        if (fresh.count > 0 && fresh.at == at && fresh.first + fresh.count == index) {
            ++fresh.count;
            continue;
        }
        if (fresh.count > 0)
            m_due.push(fresh);
        fresh = {at, index, 1, 1};
    }
    if (fresh.count > 0)
        m_due.push(fresh);

    if (m_settings.progress && now - m_lastProgress >= kProgressNs) {
        m_lastProgress = now;
        showProgress(false);
    }
    if (!allDone()) {
        m_lingerUntil = -1;
        scheduleTick(now);
        return;
    }
    if (m_lingerUntil < 0) {
        // Players and rules of the last servers may still be on their way.
        double mean = 0;
        double deviation = 0;
        m_sink.roundTrip(&mean, &deviation);
        m_lingerUntil = now + qMin(kMaxLingerNs, qint64((2 * mean + 4 * deviation + 10) * 1e6));
        if (m_sink.answeredCount() < int(m_targets.size()))
            m_lingerUntil = now; // the stragglers had their timeout already
    }
    if ((now >= m_lingerUntil || nothingOnItsWay(*m_engine)) && !m_done) {
        m_done = true;
        emit finished();
        return;
    }
    scheduleTick(now);
}

void QueryRun::scheduleTick(qint64 now)
{
    const int shortTick = m_ownRate ? kOwnRateTickMs : kTickMs;
    int interval = shortTick;
    const bool sending = m_nextFresh < m_targets.size() || m_engine->bufferoutCount() > 0 ||
                         (m_master && m_masterOutcome == MasterListQuery::Outcome::Running);
    if (!sending) {
        // Waking every millisecond only to find nothing due cost an
        // unanswered server about 20 ms of CPU per second of its time-out.
        qint64 next = now + kMaxIdleNs;
        if (!m_due.empty())
            next = std::min(next, m_due.top().at);
        if (m_lingerUntil >= 0)
            next = std::min(next, m_lingerUntil);
        if (m_settings.progress)
            next = std::min(next, m_lastProgress + kProgressNs);
        const qint64 waitMs = (next - now + 999'999) / 1'000'000;
        interval = int(std::clamp<qint64>(waitMs, shortTick, kMaxIdleNs / 1'000'000));
    }
    m_idle = interval > shortTick;
    // While bursts go out, their replies are read at the next tick rather
    // than one wake-up each; the kernel keeps them, stamped on arrival.
    const bool readAtTicks = sending && m_burstReadFits && !m_master;
    if (readAtTicks != m_readAtTicks) {
        m_readAtTicks = readAtTicks;
        m_engine->setMainNotifying(!readAtTicks);
    }
    if (m_ticker.interval() != interval || !m_ticker.isActive())
        m_ticker.start(interval);
}

void QueryRun::wake()
{
    if (!m_idle || m_done)
        return;
    m_idle = false;
    m_ticker.start(m_ownRate ? kOwnRateTickMs : kTickMs);
}

void QueryRun::showProgress(bool last)
{
    const QString line = QStringLiteral("\r%1 of %2 servers queried, %3 answered%4")
                             .arg(m_nextFresh)
                             .arg(m_targets.size())
                             .arg(m_sink.answeredCount())
                             .arg(m_master && m_masterOutcome == MasterListQuery::Outcome::Running
                                      ? QStringLiteral(", master list: %1").arg(m_listedCount)
                                      : QString());
    std::fputs(line.toLocal8Bit().constData(), stderr);
    if (last)
        std::fputs("\n", stderr);
    std::fflush(stderr);
}

} // namespace vantix
