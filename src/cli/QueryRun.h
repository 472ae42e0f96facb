// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/CollectingSink.h"
#include "cli/QueryOptions.h"
#include "engine/IdentifiedPacket.h"
#include "engine/UdpEngineConfig.h"
#include "filters/ScriptFilterCompiler.h"
#include "masters/MasterListQuery.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <vector>

namespace vantix {

class GameCatalog;
class ParserPool;
class TgameUDP1;

// One run of vantix4-query: the engine, the parser pool and the collecting
// sink; servers are released to the engine at the asked rate, tried again
// when no reply came within the measured round trip, and given up after the
// last try's timeout.
class QueryRun : public QObject, private PacketConsumer
{
    Q_OBJECT
public:
    struct Settings
    {
        UdpEngineConfig engine; // rates and ARMS from the settings store
        QString filterName;
        QString filterScript; // empty: every server passes
        bool progress = false;
    };

    QueryRun(const QueryOptions &options, Settings settings, const GameCatalog *catalog,
             QObject *parent = nullptr);
    ~QueryRun() override;

    // Binds the sockets; false (with *error) when that failed.
    bool start(QString *error);
    // A server to query (host names are resolved first). False, and nothing
    // added, for a host name that does not resolve.
    bool addServer(QByteArrayView host, int port, QByteArrayView protocols);
    // Fetches the master's whole list; its servers are queried unless listing
    // only. False, and nothing asked, for a master name that does not resolve.
    bool addMaster(const QueryAddress &master, const QByteArray &code, const QByteArray &query);

    // Runs until every server answered or was given up; returns the exit status.
    int exec();

    // The servers and what they answered, in the order they were added.
    const CollectingSink &results() const { return m_sink; }
    // Addresses a master listed, in list order, one "ip:port" line each;
    // kept only when listing only.
    const std::string &listedLines() const { return m_listedLines; }
    bool masterComplete() const { return m_masterOutcome == MasterListQuery::Outcome::Complete; }

signals:
    void finished();

private:
    // One per sink slot (same index); the address lives in the sink.
    struct Target
    {
        quint16 protocols = 0; // index in m_protocolSets
        quint8 tries = 0;
        quint8 postponed = 0; // times this try's retry was put off
    };
    // Targets first .. first + count - 1, due for another try (or to be
    // given up) at 'at': the fresh targets one tick sends share one entry.
    struct Due
    {
        qint64 at;
        int first;
        int count;
        quint8 tries; // the targets' tries when filed: a later filing replaces this one
        bool operator>(const Due &other) const { return at > other.at; }
    };

    void consume(IdentifiedPacket packet) override;
    void tick();
    bool roundTripKnown() const;
    void refileUnmeasured();
    // The ticker's next wake-up: the short tick while datagrams go out, else
    // when the next try, the end of the linger or the progress line is due.
    void scheduleTick(qint64 now);
    // Back to the short tick at once: something changed while idle.
    void wake();
    bool maySend();
    // retryNs: retryDelayNs() as it is for this tick. Returns when the
    // target is due again.
    qint64 sendTo(int index, qint64 now, qint64 retryNs);
    qint64 retryDelayNs() const;
    // The delay before the next try of a target that has had 'tries'.
    qint64 backedOff(qint64 retryNs, int tries) const;
    // The Source challenge the engine holds for this server, or empty.
    QByteArray storedChallenge(const QByteArray &ip, int port) const;
    // How much longer to wait before trying this target again: its retry
    // counts from the last thing that happened to it, not from when the
    // try was decided. 0 when it is due.
    qint64 postponeNs(int index, qint64 retryNs);
    // A server's address in the dotted form replies come from; none for a
    // host name that does not resolve.
    std::optional<QByteArray> dottedAddressOf(QByteArrayView host) const;
    quint16 protocolSet(QByteArrayView protocols);
    void showProgress(bool last);
    bool allDone() const;

    QueryOptions m_options;
    Settings m_settings;
    CollectingSink m_sink;
    ScriptFilterCompiler m_compiler;
    std::unique_ptr<ParserPool> m_pool;
    TgameUDP1 *m_engine = nullptr;
    std::unique_ptr<MasterListQuery> m_master;
    MasterListQuery::Outcome m_masterOutcome = MasterListQuery::Outcome::Running;
    std::string m_listedLines;
    int m_listedCount = 0;

    std::vector<Target> m_targets;
    // The few distinct protocol lists of all targets.
    QList<QByteArray> m_protocolSets;
    QHash<QByteArray, quint16> m_protocolIndex;
    quint16 m_lastProtocols = 0; // nearly every target has the same list as the one before
    size_t m_nextFresh = 0;
    QByteArray m_sendIp; // the address being sent to, its storage kept from one to the next
    std::priority_queue<Due, std::vector<Due>, std::greater<Due>> m_due;
    // Tries sent before any round trip was measured, filed for a retry at
    // the cautious first guess; filed again from the measured round trip
    // once there is one.
    std::vector<Due> m_unmeasured;
    bool m_measured = false; // a round trip was measured before this tick
    int m_givenUp = 0;

    QTimer m_ticker;
    bool m_idle = false;          // the ticker waits longer than its short tick
    bool m_burstReadFits = false; // the main socket can hold a burst's replies
    bool m_readAtTicks = false;   // its replies are read at each tick
    QElapsedTimer m_clock;
    bool m_ownRate = false;
    double m_tokens = 0;
    double m_byteTokens = 0;
    qint64 m_lastRefill = 0;
    qint64 m_lastBytesSent = 0;
    qint64 m_lingerUntil = -1;
    qint64 m_lastProgress = 0;
    bool m_done = false;
};

} // namespace vantix
