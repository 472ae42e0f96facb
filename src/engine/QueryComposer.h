// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/QueryProtocol.h"
#include "engine/Tpacket.h"

#include <QByteArray>

namespace vantix {

class GameCatalog;

// Where composed datagrams go: the send queue (socket 1) or straight out of
// the secondary socket. The UDP engine implements it; tests record.
class QuerySink
{
public:
    virtual ~QuerySink() = default;
    virtual void queueQuery(PacketPtr packet, QueuePosition position) = 0;
    virtual void sendQueryDirect(const QByteArray &address, int port, const QByteArray &data) = 0;
};

// Decides which datagrams a server gets for its protocol list, and probes
// servers whose game is not known. Knows nothing about sockets.
class QueryComposer
{
public:
    QueryComposer(QuerySink &sink, const GameCatalog *catalog) : m_sink(sink), m_catalog(catalog) {}

    void setCatalog(const GameCatalog *catalog) { m_catalog = catalog; }
    void setSmartQueryDisabled(bool disabled) { m_smartQueryDisabled = disabled; }
    bool smartQueryDisabled() const { return m_smartQueryDisabled; }
    // Off: only what the server list shows is asked for (no players, rules
    // or the challenges they need). On by default.
    void setDetailsWanted(bool wanted) { m_detailsWanted = wanted; }
    bool detailsWanted() const { return m_detailsWanted; }
    // Protocol list for servers whose port matches no game (empty = probe all).
    void setDefaultQueryType(const QByteArray &list) { m_defaultQueryType = list; }
    const QByteArray &defaultQueryType() const { return m_defaultQueryType; }

    // Everything of a query after the host is resolved: protocols from the
    // port when none are given, probing when nothing is known. Port 0 means
    // the port is unknown.
    void sendQuery(const QByteArray &address, int port, bool queued, const QByteArray &protocols);
    // Every code of a comma-terminated list (a lone code may stand without
    // its comma); codes with no row name games by match key.
    void perProtocolQuery(const QByteArray &address, int port, bool queued, const QByteArray &protocols);

    // The datagrams of one protocol row (those wanted), as perProtocolQuery
    // sends them for its code.
    void sendRow(const QueryProtocol &row, const QByteArray &address, int port, bool queued);

    // The codes of a protocol list, upper-cased, in order.
    static QList<QByteArray> splitCodes(const QByteArray &protocols);

private:
    void queryCodes(const QByteArray &address, int port, bool queued, const QByteArray &protocols,
                    bool expandKeys);
    void probe(const QByteArray &address, int port, bool queued);
    const QueryProtocol *rowFor(std::string_view code);

    QuerySink &m_sink;
    const GameCatalog *m_catalog = nullptr;
    bool m_smartQueryDisabled = false;
    const QueryProtocol *m_lastRow = nullptr;
    bool m_detailsWanted = true;
    QByteArray m_defaultQueryType;
};

} // namespace vantix
