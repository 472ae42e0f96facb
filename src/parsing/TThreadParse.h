// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/IdentifiedPacket.h"
#include "parsing/ParserRegistry.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <thread>

namespace vantix {

class ParserPool;
class ServerFilter;

// One parser thread of the pool. It owns the reply it is given and the
// records it builds until it hands them to the sink; its filter is its own
// compiled copy, used only by this thread (or by the sink while this thread
// waits on it). A plain std::thread: it needs no event loop, and its join
// is visible to the thread sanitizer.
class TThreadParse final
{
public:
    explicit TThreadParse(ParserPool &owner);
    ~TThreadParse();

    TThreadParse(const TThreadParse &) = delete;
    TThreadParse &operator=(const TThreadParse &) = delete;

    void start();
    // Joins the thread once it has ended (after requestEnd or its idle time).
    void wait();

    // Under the owner's lock: give this idle thread a reply and wake it.
    void handOver(IdentifiedPacket packet, const QString &filterName, const QString &filterScript);
    // Under the owner's lock: end after the current reply (or now, if idle).
    void requestEnd();

    // For a parser that never starts its thread: parses one reply on the
    // caller's thread. Null filter texts keep the filter already compiled.
    void parseHere(IdentifiedPacket packet, const QString *filterName, const QString *filterScript);
    // Under the owner's lock: whether this filter is the one compiled now.
    bool hasFilter(const QString &name, const QString &script) const
    {
        return name == m_filterName && script == m_filterScript;
    }

private:
    void run();
    void parsePacket(IdentifiedPacket packet);
    void parseGuarded(IdentifiedPacket packet, const QString &filterName, const QString &filterScript);
    void updateFilter(const QString &name, const QString &script);
    bool passes(const Tserverdata &server);
    void postUpdate(const ParserRow &row, PacketSource source, ServerPtr record);
    void checkBuddies(std::vector<Tplayerdata> &players);
    void debugLine(int level, const QString &text) const;
    void report(int code, const Tpacket &packet, const QString &why) const;

    ParserPool &m_owner;
    std::thread m_thread;
    std::condition_variable m_wake;

    // Hand-over slots, guarded by the owner's lock.
    bool m_hasJob = false;
    bool m_endRequested = false;
    IdentifiedPacket m_job;
    QString m_jobFilterName;
    QString m_jobFilterScript;

    // Filter state of this thread only.
    QString m_filterName;
    QString m_filterScript;
    std::unique_ptr<ServerFilter> m_filter;
};

} // namespace vantix
