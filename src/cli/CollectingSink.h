// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "parsing/RecordSink.h"

#include <QHash>
#include <atomic>
#include <mutex>
#include <vector>

namespace vantix {

// The record sink of vantix4-query: one slot per server asked, filled by the
// parser threads. Thread-safe (one lock; a slot's record is replaced and read
// only under it). Replies from servers nobody asked are dropped.
class CollectingSink final : public RecordSink
{
public:
    struct Result
    {
        Tserverdata record; // replytime 0 when it never answered
        bool passes = true;
    };

    // Without details only what a table or CSV row shows is kept (players
    // and rules are let go as they come), so that a list of 100,000 servers
    // stays small.
    explicit CollectingSink(bool keepDetails = true) : m_keepDetails(keepDetails) {}
    void setKeepDetails(bool keep) { m_keepDetails = keep; }

    // A server to collect; returns its slot. Port 0 takes a reply from any
    // port of that address (the server was probed).
    int addTarget(const QByteArray &ip, int port);
    int targetCount() const;
    int answeredCount() const { return m_answered.load(); }
    bool answered(int slot) const;
    // Round-trip samples (ms) of list replies: smoothed mean and deviation
    // (0 until the first sample).
    void roundTrip(double *mean, double *deviation) const;
    // Moves the results out, in target order.
    std::vector<Result> takeResults();

    void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) override;
    void updateServerListSingle(ServerPtr record, bool passesFilter) override;
    ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) override;
    void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) override;
    void serverResult(ServerResultKind, ServerPtr) override {}
    void joinResult(JoinResultKind, ServerPtr) override {}
    void masterListResult(const Tserverlist &, int) override {}

private:
    struct Slot
    {
        QByteArray ip;
        int port = 0;
        ServerPtr record;
        bool passes = true;
    };

    // Under m_lock.
    Slot *find(const QByteArray &ip, int port);
    void place(ServerPtr record, bool passesFilter);
    void sample(int ping);

    mutable std::mutex m_lock;
    std::vector<Slot> m_slots;
    QHash<QByteArray, int> m_index; // "ip:port" -> slot
    std::atomic<int> m_answered{0};
    bool m_keepDetails = true;
    double m_rttMean = 0;
    double m_rttDeviation = 0;
};

} // namespace vantix
