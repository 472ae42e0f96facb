// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/IdentifiedPacket.h"
#include "engine/Tserverdata.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <vector>

namespace vantix {

// One decoded master-list datagram; defined next to the master-list parsers.
struct Tserverlist;

// What a detail-panel result carries (the numbers are the message kinds the
// panels switch on).
enum class ServerResultKind : int {
    Other = -1,   // any other server reply: full record
    Details = 1,  // Half-Life details / info: full record
    Players = 2,  // Half-Life players: players only
    Status = 3,   // Quake 3 / Doom 3 status: full record
    Rules = 4,    // Half-Life rules: the listed record after the merge
};

// What a join-window result carries.
enum class JoinResultKind : int {
    Details = 1, // full record
    Players = 2, // players only
    Rules = 3,   // rules-only record
};

// The filter of the calling parser thread, usable only during the call that
// received it. Empty when the step does not run the filter.
using FilterCheck = std::function<bool(const Tserverdata &)>;

// Where parsed replies go: the server-list model of the window and the
// printer of vantix4-query both implement this.
//
// Thread contract:
// - Every method is called from a parser worker thread, and the worker blocks
//   until the method returns. Several workers may call at the same time.
// - An implementation that owns list data on one thread (the GUI model) does
//   not lock anything itself: wrap it in QueuedRecordSink, which runs each call
//   on the owner's thread while the worker waits. Replacing a node's record
//   and freeing the old one therefore happen inside one step of the owner's
//   thread, so nothing there can see a freed record.
// - An implementation used directly (no QueuedRecordSink) must be thread-safe.
// - Records arrive as owned std::unique_ptr; the sink keeps or frees them.
//   A record the sink replaces is the sink's to free, after it told whatever
//   else points at it (buddy search entries) to let go.
class RecordSink
{
public:
    virtual ~RecordSink() = default;

    // A reply to a list-driven query (source MassQuery or Queued). Find the
    // node with the record's ip and port: MassQuery searches the "not queried"
    // servers first, then the whole list; Queued searches the whole list. No
    // node: drop the record. Node found: swap its record for this one and move
    // it to "filtered" when passesFilter, else "unfiltered" (no move when it is
    // already there).
    virtual void updateServerList(ServerPtr record, PacketSource source, bool passesFilter) = 0;

    // A reply to a direct query. Node found (whole list): swap its record,
    // keep its category, repaint. Not found: add it at the end of "filtered"
    // when passesFilter, else of "unfiltered".
    virtual void updateServerListSingle(ServerPtr record, bool passesFilter) = 0;

    // A Half-Life rules-only reply. Find the node (whole list); when found,
    // replace its rule list with rulesOnly->rules, then
    // node->mergeRulesFrom(*rulesOnly). When filter is set (source MassQuery)
    // call it on the merged record, during this call, and place the node as
    // updateServerList does; Queued: place without a filter target (stays);
    // Direct: repaint only. Returns a copy of the merged record for the detail
    // panels, or null when the server is not listed.
    virtual ServerPtr mergeRules(ServerPtr rulesOnly, PacketSource source, const FilterCheck &filter) = 0;

    // A Half-Life players-only reply: replace the listed server's players (no
    // filter, no move). Dropped when the server is not listed.
    virtual void mergePlayers(const QByteArray &ip, int port, std::vector<Tplayerdata> players) = 0;

    // A reply to a direct query, for the detail panels: a copy of the full
    // record, a players-only record (kind Players) or the merged listed record
    // (kind Rules).
    virtual void serverResult(ServerResultKind kind, ServerPtr snapshot) = 0;

    // A reply on the join socket, for the join window.
    virtual void joinResult(JoinResultKind kind, ServerPtr record) = 0;

    // A decoded master-list datagram; kind 1 Quake 3 family, 2 Half-Life,
    // 6 Steam, 8 Doom 3. The caller keeps the list; the sink copies what it
    // needs (placeholders, next page) before returning.
    virtual void masterListResult(const Tserverlist &list, int kind) = 0;
};

} // namespace vantix
