// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/ServerRow.h"
#include "parsing/RecordSink.h"

#include <QHash>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace vantix {

// The record sink of vantix4-query: one slot per server asked, filled by the
// parser threads. Thread-safe (one lock; a slot is changed and read only
// under it). Replies from servers nobody asked are dropped.
//
// A slot is small: the address, and once the server answered, either the
// whole record (details kept: JSON output, or a filter that may look again
// when rules come later) or only what a table or CSV row shows, so that a
// list of 100,000 servers stays small.
class CollectingSink final : public RecordSink
{
public:
    explicit CollectingSink(bool keepDetails = true) : m_keepDetails(keepDetails) {}
    // Set before the first reply.
    void setKeepDetails(bool keep) { m_keepDetails = keep; }

    // A server to collect; returns its slot. Port 0 takes a reply from any
    // port of that address (the server was probed).
    int addTarget(const QByteArray &ip, int port);
    int targetCount() const;
    // The slot was asked again: an answer may be to either question, so its
    // ping says nothing sure about the round trip and is not learnt from.
    void noteRetried(int slot);
    int answeredCount() const { return m_answered.load(); }
    bool answered(int slot) const;
    // A slot's address and port, the address into *ip: its storage is used
    // again when nothing else shares it, so asking for one address after
    // another allocates nothing.
    void addressOf(int slot, QByteArray *ip, int *port) const;
    // Round-trip samples (ms) of list replies: smoothed mean and deviation.
    // False while no round trip has been measured (mean and deviation 0).
    bool roundTrip(double *mean, double *deviation) const;

    // Every slot in target order: its record (replytime 0 when it never
    // answered; without details only the fields a table or CSV row shows are
    // set) and whether it passed the filter (false when it never answered).
    // The record is valid during the call only.
    void forEachResult(const std::function<void(const Tserverdata &record, bool passes)> &visit) const;
    // The same as rows of a table or CSV, read in place: no record is built.
    void forEachRow(const std::function<void(const ServerRow &row, bool passes)> &visit) const;

    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override;
    void updateServerListSingle(ServerPtr record, bool passesFilter) override;
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override;
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override;
    void serverResult(ServerResultKind, ServerPtr) override {}
    void joinResult(JoinResultKind, ServerPtr) override {}
    void masterListResult(const Tserverlist &, int) override {}

private:
    // What a row shows of a server that answered, when details are not kept.
    struct Shown
    {
        double replytime = 0;
        qint32 ping = 0;
        qint32 actplayers = -1;
        qint32 maxplayers = -1;
        quint32 textAt = 0; // hostname, map, gametype back to back in m_texts
        quint8 hostnameSize = 0;
        quint8 mapSize = 0;
        quint8 gametypeSize = 0;
    };
    struct Slot
    {
        ShortString<15> ip;
        quint16 port = 0;
        // The port the answer came from: a server asked without a port
        // (probed) is shown with the one that answered.
        quint16 answeredPort = 0;
        bool passes = false;
        bool retried = false;
        qint32 shown = -1; // index in m_shown, or -1
        ServerPtr record;  // details kept: the whole record once answered
        bool answered() const { return record != nullptr || shown >= 0; }
    };

    // Under m_lock.
    Slot *find(QByteArrayView ip, int port);
    qint32 findDotted(QByteArrayView ip, quint16 port) const;
    // The slot of a dotted address and port, adding 'slot' when it has none.
    qint32 findOrAddDotted(QByteArrayView ip, quint16 port, qint32 slot);
    void place(ServerPtr record, bool passesFilter);
    void keepShown(Slot &slot, const Tserverdata &record);
    // The record a slot stands for, built into *scratch when only shown fields are kept.
    const Tserverdata &recordOf(const Slot &slot, Tserverdata *scratch) const;
    ServerRow rowOf(const Slot &slot) const;
    void sample(int ping);

    mutable std::mutex m_lock;
    std::vector<Slot> m_slots;
    // Slots of dotted IPv4 targets by address text and port, open addressing:
    // each entry is a hash tag (high half) and the slot + 1 (low half; 0 is
    // free). A reply's address is only hashed, never read as a number: the
    // text of a dotted address is one of a kind, so the text finds the slot.
    std::vector<quint64> m_dotted;
    size_t m_dottedCount = 0;
    QHash<QByteArray, qint32> m_byName; // "name:port" of anything else (unresolved names)
    std::vector<Shown> m_shown;
    std::string m_texts;
    std::atomic<int> m_answered{0};
    bool m_keepDetails = true;
    double m_rttMean = 0;
    double m_rttDeviation = 0;
    qint64 m_rttSamples = 0;
};

} // namespace vantix
