// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/IdentifiedPacket.h"
#include "parsing/ParserRegistry.h"

#include <QString>
#include <QThread>
#include <condition_variable>
#include <memory>

namespace vantix {

class ParserPool;
class ServerFilter;

// One parser thread of the pool. It owns the reply it is given and the
// records it builds until it hands them to the sink; its filter is its own
// compiled copy, used only by this thread (or by the sink while this thread
// waits on it).
class TThreadParse final : public QThread
{
public:
    explicit TThreadParse(ParserPool &owner);
    ~TThreadParse() override;

    // Under the owner's lock: give this idle thread a reply and wake it.
    void handOver(IdentifiedPacket packet, const QString &filterName, const QString &filterScript);
    // Under the owner's lock: end after the current reply (or now, if idle).
    void requestEnd();

protected:
    void run() override;

private:
    void parsePacket(IdentifiedPacket packet);
    void updateFilter(const QString &name, const QString &script);
    bool passes(const Tserverdata &server);
    void postUpdate(const ParserRow &row, PacketSource source, ServerPtr record);
    void checkBuddies(std::vector<Tplayerdata> &players);
    void debugLine(int level, const QString &text) const;
    void report(int code, const Tpacket &packet, const QString &why) const;

    ParserPool &m_owner;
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
