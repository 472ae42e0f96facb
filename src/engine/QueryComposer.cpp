// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/QueryComposer.h"

#include "engine/GameCatalog.h"
#include "services/DebugLog.h"

#include <QVarLengthArray>

namespace vantix {

namespace {

// Calls f with every code of a protocol list, upper-cased (ASCII), in order.
// Every queued server goes through here: no allocation for a usual list.
template <typename F> void forEachCode(QByteArrayView protocols, F &&f)
{
    QVarLengthArray<char, 64> upper(protocols.size());
    for (qsizetype i = 0; i < protocols.size(); ++i) {
        const char c = protocols[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    const QByteArrayView text(upper.data(), upper.size());
    if (!text.contains(',')) {
        if (!text.isEmpty())
            f(text);
        return;
    }
    // Only text followed by a comma is a code: "Q3,UT" queries Q3 alone.
    qsizetype start = 0;
    for (qsizetype comma = text.indexOf(','); comma >= 0; comma = text.indexOf(',', start)) {
        if (comma > start)
            f(text.sliced(start, comma - start));
        start = comma + 1;
    }
}

// The protocol table's bytes are constants: a datagram refers to them.
QByteArray constantBytes(std::string_view bytes)
{
    return QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

QList<QByteArray> QueryComposer::splitCodes(const QByteArray &protocols)
{
    QList<QByteArray> codes;
    forEachCode(protocols, [&codes](QByteArrayView code) { codes.append(code.toByteArray()); });
    return codes;
}

void QueryComposer::sendQuery(const QByteArray &address, int port, bool queued, const QByteArray &protocols)
{
    QByteArray list = protocols;
    if (list.isEmpty() && port != 0 && m_catalog) {
        for (const QByteArray &code : m_catalog->codesForPort(port))
            list += code + ',';
    }
    if (!list.isEmpty()) {
        perProtocolQuery(address, port, queued, list);
        return;
    }
    if (port != 0) {
        if (!queued)
            debugLog(LevelVerbose,
                     QStringLiteral("VUDP Gametype for %1:%2 not matched - sending multipacket queries")
                         .arg(QString::fromLatin1(address))
                         .arg(port));
        if (m_smartQueryDisabled)
            return;
        if (!m_defaultQueryType.isEmpty())
            perProtocolQuery(address, port, queued, m_defaultQueryType);
        else
            probe(address, port, queued);
        return;
    }
    if (m_smartQueryDisabled)
        return;
    debugLog(LevelVerbose,
             QStringLiteral("VUDP Gametype for %1 has no port - sending multipacket queries to common ports")
                 .arg(QString::fromLatin1(address)));
    if (!m_catalog)
        return;
    for (const GameCatalog::PortProbe &p : m_catalog->defaultPortProbes())
        perProtocolQuery(address, p.port, queued, p.gameCode);
}

void QueryComposer::probe(const QByteArray &address, int port, bool queued)
{
    for (std::string_view code : kProbeCodes)
        perProtocolQuery(address, port, queued, QByteArray(code.data(), qsizetype(code.size())));
}

void QueryComposer::perProtocolQuery(const QByteArray &address, int port, bool queued,
                                     const QByteArray &protocols)
{
    queryCodes(address, port, queued, protocols, true);
}

void QueryComposer::queryCodes(const QByteArray &address, int port, bool queued, const QByteArray &protocols,
                               bool expandKeys)
{
    forEachCode(protocols, [&](QByteArrayView code) {
        if (const QueryProtocol *row = rowFor(std::string_view(code.data(), size_t(code.size())))) {
            sendRow(*row, address, port, queued);
            return;
        }
        // A game named by its match key is queried with its own game code.
        // One level only: a game whose code is its own match key must not
        // send us round in circles.
        if (!expandKeys || !m_catalog)
            return;
        for (const QByteArray &gameCode : m_catalog->codesForMatchKey(code.toByteArray()))
            queryCodes(address, port, queued, gameCode, false);
    });
}

const QueryProtocol *QueryComposer::rowFor(std::string_view code)
{
    // A list queries one game over and over: the last row found is tried
    // before the table is searched.
    if (m_lastRow && m_lastRow->code == code)
        return m_lastRow;
    const QueryProtocol *row = findQueryProtocol(code);
    if (row)
        m_lastRow = row;
    return row;
}

void QueryComposer::sendRow(const QueryProtocol &row, const QByteArray &address, int port, bool queued)
{
    if (queued) {
        for (const QueryDatagram &d : row.sends()) {
            if (d.detail && !m_detailsWanted)
                continue;
            auto packet = std::make_unique<Tpacket>();
            packet->data = constantBytes(d.bytes);
            packet->ip = address;
            packet->port = port;
            m_sink.queueQuery(std::move(packet), d.position);
        }
        return;
    }
    if (m_smartQueryDisabled)
        return;
    const auto order = row.directSends();
    for (int i = 0; i < row.count; ++i) {
        const QueryDatagram *d = order[std::size_t(i)];
        if (d->detail && !m_detailsWanted)
            continue;
        m_sink.sendQueryDirect(address, port, constantBytes(d->bytes));
    }
}

} // namespace vantix
