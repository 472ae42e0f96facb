// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "serverlist/ServerListDisplay.h"

#include <QMutex>
#include <functional>
#include <vector>

namespace vantix {

// One change the parser pool asks of the server list. Built on any thread,
// applied on the GUI thread in batches.
struct ServerUpdate
{
    enum class Kind {
        // A reply for a listed server: replace its record and file it under
        // "filtered" or "unfiltered"; a server not in the list is dropped.
        List,
        // A direct reply: replace in place, or add the server when new.
        Single,
        // A rules-only reply merged into the listed record.
        Rules,
        // A player list for the listed server (identified by its players).
        Players,
        // A new row (master-list or list-file entry) at the end of a category.
        Add,
    };
    Kind kind = Kind::List;
    ServerPtr record;
    std::vector<Tplayerdata> players;
    bool passesFilter = false;
    // List: start looking under "not queried" first (master-list mass query).
    bool fromMassQuery = false;
    // Rules: re-run the list's filter on the merged record and re-file it.
    bool refilter = false;
    // Rules: only repaint the row, never move it (direct socket).
    bool repaintOnly = false;
    ServerCategory category = ServerCategory::Filtered; // Add only
};

// The thread-safe inbox of the server list. Parser threads post here and
// return at once; the list drains it a few times a second, so a flood of
// replies costs a few repaints, not one per reply.
class ServerListFeed
{
public:
    // Called (from the posting thread) when the inbox goes from empty to
    // non-empty, so the owner can schedule a drain.
    void setWakeUp(std::function<void()> wake);

    void listUpdate(ServerPtr record, bool passesFilter, bool fromMassQuery);
    void singleUpdate(ServerPtr record, bool passesFilter);
    void rulesMerge(ServerPtr rulesOnly, bool refilter, bool repaintOnly);
    void playersMerge(std::vector<Tplayerdata> players);
    void addServer(ServerCategory category, ServerPtr record);
    void post(ServerUpdate update);

    // Everything posted so far, in posting order.
    std::vector<ServerUpdate> drain();
    bool isEmpty() const;

private:
    mutable QMutex m_mutex;
    std::vector<ServerUpdate> m_pending;
    std::function<void()> m_wake;
};

} // namespace vantix
