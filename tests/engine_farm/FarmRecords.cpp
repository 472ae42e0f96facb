// SPDX-License-Identifier: GPL-3.0-or-later
#include "FarmRecords.h"

#include "parsing/MasterListParser.h"
#include "parsing/ParserRegistry.h"

namespace vantix::test {

namespace {

QByteArray keyOf(const QByteArray &ip, int port)
{
    return ip + ':' + QByteArray::number(port);
}

} // namespace

int farmPlayersFromName(const QByteArray &hostname, const QByteArray &ip, int port)
{
    const QByteArray prefix = "farm " + keyOf(ip, port) + " p";
    if (!hostname.startsWith(prefix))
        return -1;
    bool ok = false;
    // "p7" gives 7, while "p" with no digits or "p7x" fails toInt and gives -1.
    const int k = hostname.mid(prefix.size()).toInt(&ok);
    return ok ? k : -1;
}

void FarmRecords::consume(IdentifiedPacket packet)
{
    // This counter goes up before any checks, so untyped and refused packets count too; the tests
    // use it to see whether anything arrived.
    ++replies;
    const ParserRow *row = ParserRegistry::find(packet.type);
    // Master-list pages are collected on their own and create no per-server record.
    if (row && row->shape == ReplyShape::MasterList) {
        const MasterListParse page = MasterListParser::parse(packet.type, *packet.packet);
        if (!page.list) {
            ++failures;
            return;
        }
        ++masterPages;
        for (const MasterListEntry &e : page.list->entries)
            masterEntries.insert(e.text());
        // lastEntry changes only on a non-empty page, so an empty last page keeps the seed from
        // the page before.
        if (!page.list->entries.empty())
            lastEntry = page.list->entries.back().text();
        // The OR keeps masterEnd true once any page has carried the end marker, until a caller
        // resets it.
        masterEnd |= page.list->endOfList;
        return;
    }
    if (!row || !row->parse) {
        ++untyped;
        return;
    }
    const ParseResult result = ParserRegistry::parse(*row, *packet.packet, m_context);
    if (result.verdict == ParseVerdict::Failed) {
        ++failures;
        return;
    }
    // The key is the sender's address, not the name in the reply. operator[] makes a record with
    // every count at -1 on the first reply.
    Server &s = m_servers[keyOf(packet.packet->ip.bytes(), packet.packet->port)];
    const Tserverdata *r = result.record.get();
    // Each shape fills only its own fields, so an info reply, a players reply and a rules reply
    // from one server add up in a single record.
    switch (row->shape) {
    case ReplyShape::Server:
        if (r) {
            s.hostname = r->hostname.bytes();
            s.playerCount = r->actplayers;
            s.listedPlayers = int(r->players.size());
            s.ping = packet.packet->ping;
        }
        break;
    case ReplyShape::PlayersOnly:
        // A players reply listing nobody yields no record.
        s.playersReply = r ? int(r->players.size()) : 0;
        break;
    case ReplyShape::RulesOnly:
        if (r) {
            const Truledata *addr = r->findRule("farm_addr");
            // "(none)" never looks like an ip:port, so a rules reply without farm_addr fails the
            // address check.
            s.farmAddr = addr ? addr->value.bytes() : QByteArray("(none)");
            s.rulesCount = int(r->rules.size());
        }
        break;
    // This case cannot be reached, because master lists returned earlier.
    case ReplyShape::MasterList:
        break;
    }
}

const FarmRecords::Server *FarmRecords::find(const QByteArray &ip, int port) const
{
    const auto it = m_servers.constFind(keyOf(ip, port));
    // The pointer points into the QHash, and inserting a new server in consume() can invalidate
    // it.
    return it == m_servers.constEnd() ? nullptr : &it.value();
}

} // namespace vantix::test
