// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/MasterListParser.h"

#include <QByteArrayView>
#include <algorithm>
#include <cctype>
#include <iterator>

namespace vantix {

namespace {

enum class Layout {
    Separated,     // "\" + 6 bytes per entry (Quake 3, dpmaster)
    ScanSeparated, // skip to the next "\", then 6 bytes (Soldier of Fortune 2)
    HexText,       // skip to the next "\", then 12 hex digits (Elite Force 2)
    Doom3,         // bare 6-byte entries, port little-endian
    HalfLife,      // 4 page bytes, then bare 6-byte entries
    Steam,         // bare 6-byte entries, 0.0.0.0:0 ends the list
};

struct Row
{
    const char *type;
    Layout layout;
    ListResultKind kind;
    const char *code;
    int errorCode;
};

// One row per master reply type the packet identifier can assign.
constexpr Row kRows[] = {
    {"q3_serverlist", Layout::Separated, ListResultKind::Quake3, "Q3", -55},
    {"sof2_serverlist", Layout::ScanSeparated, ListResultKind::Quake3, "Q3", -55},
    {"ef2_serverlist", Layout::HexText, ListResultKind::Quake3, "Q3", -55},
    {"d3_serverlist", Layout::Doom3, ListResultKind::Doom3, "D3", -55},
    {"hl_serverlist", Layout::HalfLife, ListResultKind::HalfLife, "HL", -56},
    {"hl_serverlist_large", Layout::HalfLife, ListResultKind::HalfLife, "HL", -56},
    // Steam list failures were never reported as errors; a bad page just ends.
    {"steam_serverlist", Layout::Steam, ListResultKind::Steam, "HL", 0},
};

const Row *findRow(const QByteArray &type)
{
    const auto it =
        std::find_if(std::begin(kRows), std::end(kRows), [&](const Row &row) { return type == row.type; });
    return it == std::end(kRows) ? nullptr : it;
}

constexpr QByteArrayView kOob("\xFF\xFF\xFF\xFF", 4);
constexpr QByteArrayView kGetserversResponse("getserversResponse");
constexpr QByteArrayView kDoom3Servers("\xFF\xFF"
                                       "servers",
                                       9);
constexpr QByteArrayView kEot("EOT");

// Reads a datagram front to back and cannot step past its end: every read
// checks what remains first.
class BoundedReader
{
public:
    explicit BoundedReader(QByteArrayView data) : m_data(data) {}

    qsizetype remaining() const { return m_data.size() - m_pos; }
    qsizetype pos() const { return m_pos; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    QByteArrayView rest() const { return m_data.sliced(m_pos); }
    bool startsWith(QByteArrayView bytes) const { return rest().startsWith(bytes); }
    quint8 peek() const { return atEnd() ? 0 : quint8(m_data[m_pos]); }

    void skip(qsizetype n) { m_pos += std::min(n, remaining()); }
    QByteArrayView take(qsizetype n)
    {
        const auto part = m_data.sliced(m_pos, std::min(n, remaining()));
        m_pos += part.size();
        return part;
    }
    // Moves past the next occurrence of c; false (and at the end) when there is none.
    bool skipPast(char c)
    {
        const qsizetype at = m_data.indexOf(c, m_pos);
        m_pos = at < 0 ? m_data.size() : at + 1;
        return at >= 0;
    }
    bool restIsZero() const
    {
        const auto r = rest();
        return std::all_of(r.begin(), r.end(), [](char c) { return c == 0; });
    }
    // Four address bytes in network order, then the port.
    std::optional<MasterListEntry> entry(bool portLittleEndian)
    {
        if (remaining() < 6)
            return std::nullopt;
        const auto b = take(6);
        auto u = [&](int i) { return quint32(quint8(b[i])); };
        MasterListEntry e;
        e.address = u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
        e.port = quint16(portLittleEndian ? (u(5) << 8 | u(4)) : (u(4) << 8 | u(5)));
        return e;
    }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
};

class ListBuilder
{
public:
    ListBuilder(const Row &row, const QByteArray &senderIp, int senderPort)
    {
        m_list.kind = row.kind;
        m_list.code = row.code;
        m_list.senderip = senderIp;
        m_list.senderport = senderPort;
        m_list.endport = kMorePages;
    }

    void add(const MasterListEntry &e)
    {
        // "\EOT\0\0\0" read as an entry would be 69.79.84.0:0; neither that
        // nor any 0.0.0.0 or port-0 slot is a server anyone could query.
        if (e.isServer())
            m_list.entries.push_back(e);
        else
            ++m_list.bogusEntries;
    }
    void problem(const QString &text)
    {
        if (m_list.problem.isEmpty())
            m_list.problem = text;
    }
    void tail(const BoundedReader &r)
    {
        if (!r.atEnd() && !r.restIsZero())
            problem(QStringLiteral("%1 stray bytes after the last whole entry").arg(r.remaining()));
    }
    Tserverlist &list() { return m_list; }

private:
    Tserverlist m_list;
};

// "EOT" followed by zero bytes up to the length of an entry (a master may cut
// the padding short at the very end of the datagram).
bool atEot(const BoundedReader &r)
{
    if (!r.startsWith(kEot))
        return false;
    const auto pad = r.rest().sliced(3, std::min<qsizetype>(3, r.remaining() - 3));
    return std::all_of(pad.begin(), pad.end(), [](char c) { return c == 0; });
}

// The Quake 3 family: the 4 x FF prefix may be missing (a relay that strips
// it), the text after it is the same.
bool skipQuake3Header(BoundedReader &r, qsizetype extra)
{
    if (r.startsWith(kOob) && r.rest().sliced(4).startsWith(kGetserversResponse)) {
        r.skip(4 + kGetserversResponse.size() + extra);
        return true;
    }
    if (r.startsWith(kGetserversResponse)) {
        r.skip(kGetserversResponse.size() + extra);
        return true;
    }
    return false;
}

// The entry after a separator; false when the list ends there (its end
// marker, or a cut-off entry).
bool takeEntry(BoundedReader &r, ListBuilder &b)
{
    if (atEot(r)) {
        b.list().endOfList = true;
        return false;
    }
    const auto e = r.entry(false);
    if (!e) {
        b.problem(QStringLiteral("truncated entry of %1 bytes at the end").arg(r.remaining()));
        return false;
    }
    b.add(*e);
    return true;
}

void readSeparated(BoundedReader &r, ListBuilder &b)
{
    while (!r.atEnd()) {
        if (r.peek() != '\\') {
            if (!r.restIsZero())
                b.problem(QStringLiteral("byte 0x%1 at offset %2 where an entry separator belongs")
                              .arg(r.peek(), 2, 16, QLatin1Char('0'))
                              .arg(r.pos()));
            return;
        }
        r.skip(1);
        if (r.atEnd())
            return; // a trailing separator with nothing after it
        if (!takeEntry(r, b))
            return;
    }
}

void readScanSeparated(BoundedReader &r, ListBuilder &b)
{
    while (r.skipPast('\\') && !r.atEnd()) {
        if (!takeEntry(r, b))
            return;
    }
}

void readHexText(BoundedReader &r, ListBuilder &b)
{
    while (r.skipPast('\\') && !r.atEnd()) {
        if (r.startsWith(kEot)) {
            b.list().endOfList = true;
            return;
        }
        if (r.remaining() < 12) {
            b.problem(QStringLiteral("truncated entry of %1 characters at the end").arg(r.remaining()));
            return;
        }
        const auto digits = r.take(12);
        bool okAddress = false;
        bool okPort = false;
        const uint address = digits.first(8).toByteArray().toUInt(&okAddress, 16);
        const uint port = digits.sliced(8).toByteArray().toUInt(&okPort, 16);
        // toUInt accepts a sign or blanks; an entry is hex digits only.
        const bool allHex =
            std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(quint8(c)) != 0; });
        if (!okAddress || !okPort || !allHex) {
            b.problem(QStringLiteral("entry \"%1\" is not hexadecimal")
                          .arg(QString::fromLatin1(digits.toByteArray())));
            return;
        }
        b.add({quint32(address), quint16(port)});
    }
}

// Bare 6-byte entry slots. Returns how many were read (bogus ones included,
// the terminator not) and the last of them.
int readSlots(BoundedReader &r, ListBuilder &b, bool portLittleEndian, bool zeroSlotEnds,
              MasterListEntry *last)
{
    int slotCount = 0;
    while (auto e = r.entry(portLittleEndian)) {
        if (zeroSlotEnds && e->address == 0 && e->port == 0) {
            b.list().endOfList = true;
            return slotCount;
        }
        ++slotCount;
        *last = *e;
        b.add(*e);
    }
    b.tail(r);
    return slotCount;
}

bool isFullPage(int slotCount)
{
    return slotCount >= MasterListParser::kFullPageMin && slotCount <= MasterListParser::kFullPageMax;
}

MasterListParse parseHalfLife(const QByteArray &data, ListBuilder &b, const Row &row)
{
    // FF FF FF FF 'd' (or 'f') then one byte; a QuakeWorld master answers
    // with entries right after it, a Half-Life master puts four page bytes
    // first. Only the QuakeWorld layout leaves a whole number of entries
    // after six bytes, so the length tells them apart.
    if (data.size() >= 12 && data.size() % 6 == 0 && data[4] == 'd') {
        BoundedReader r(data);
        r.skip(6);
        MasterListEntry last;
        b.list().code = "QW";
        readSlots(r, b, false, false, &last);
        b.list().endport = kLastPage;
        return {std::move(b.list()), 0};
    }
    if (data.size() < 10)
        return {std::nullopt, row.errorCode};
    BoundedReader r(data);
    r.skip(6);
    const QByteArray pageBytes = r.take(4).toByteArray();
    MasterListEntry last;
    const int slotCount = readSlots(r, b, false, true, &last);
    Tserverlist &list = b.list();
    list.nextip = list.senderip;
    list.nextport = list.senderport;
    list.nextprefix = "1" + pageBytes;
    if (slotCount > 0)
        list.nextseed = last.text();
    list.endport = !list.endOfList && isFullPage(slotCount) ? kMorePages : kLastPage;
    return {std::move(list), 0};
}

MasterListParse parseSteam(const QByteArray &data, ListBuilder &b)
{
    if (data.size() < 6)
        return {std::nullopt, 0};
    BoundedReader r(data);
    r.skip(6); // FF FF FF FF 'f' and one more byte
    MasterListEntry last;
    const int slotCount = readSlots(r, b, false, true, &last);
    Tserverlist &list = b.list();
    list.nextip = list.senderip;
    list.nextport = list.senderport;
    list.nextprefix = "1";
    if (!list.endOfList && isFullPage(slotCount)) {
        list.endport = kMorePages;
        list.nextseed = last.text();
    } else {
        list.endport = kLastPage;
    }
    return {std::move(list), 0};
}

} // namespace

bool MasterListParser::isMasterListType(const QByteArray &type)
{
    return findRow(type) != nullptr;
}

ListResultKind MasterListParser::kindOf(const QByteArray &type)
{
    const Row *row = findRow(type);
    return row ? row->kind : ListResultKind::None;
}

MasterListParse MasterListParser::parse(const QByteArray &type, const QByteArray &data,
                                        const QByteArray &senderIp, int senderPort)
{
    const Row *row = findRow(type);
    if (!row)
        return {};
    ListBuilder b(*row, senderIp, senderPort);
    BoundedReader r(data);
    switch (row->layout) {
    case Layout::Separated:
        if (!skipQuake3Header(r, 0))
            return {std::nullopt, row->errorCode};
        readSeparated(r, b);
        break;
    case Layout::ScanSeparated:
        if (!skipQuake3Header(r, 0))
            return {std::nullopt, row->errorCode};
        readScanSeparated(r, b);
        break;
    case Layout::HexText:
        if (!skipQuake3Header(r, 1))
            return {std::nullopt, row->errorCode};
        readHexText(r, b);
        break;
    case Layout::Doom3: {
        if (!r.startsWith(kDoom3Servers) || r.remaining() < 10)
            return {std::nullopt, row->errorCode};
        r.skip(10); // FF FF "servers" and its NUL
        MasterListEntry last;
        readSlots(r, b, true, false, &last);
        break;
    }
    case Layout::HalfLife:
        return parseHalfLife(data, b, *row);
    case Layout::Steam:
        return parseSteam(data, b);
    }
    // Quake 3 family and Doom 3 lists come as a stream of datagrams; each one
    // is taken on its own and never asks for a next page.
    b.list().endport = kMorePages;
    return {std::move(b.list()), 0};
}

} // namespace vantix
