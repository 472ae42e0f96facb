// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/SourceParser.h"

#include "parsing/ByteReader.h"

namespace vantix {

namespace {

constexpr qsizetype kHeader = 5;        // FF FF FF FF 'I'
constexpr quint16 kTheShipAppId = 2400; // inserts mode, witnesses, duration

// Extra-data flags after the version text.
constexpr quint8 kEdfGamePort = 0x80;

// The tail after the secure flag: The Ship's three bytes, the version text,
// then the optional extra-data block. Only the game port is kept (the
// connect port of servers whose query port differs). A malformed tail is
// ignored, never a failure: the fixed fields are already complete.
void readTail(ByteReader &reader, quint16 appId, Tserverdata &s)
{
    if (appId == kTheShipAppId)
        reader.skip(3);
    reader.cstring(); // version
    if (reader.overrun() || reader.atEnd())
        return;
    const quint8 edf = reader.u8();
    if (edf & kEdfGamePort) {
        const quint16 port = reader.u16();
        if (!reader.overrun() && port != 0)
            s.gameport = port;
    }
}

// A byte as decimal text, as QByteArray::number writes it.
ShortString<3> decimalText(quint8 value)
{
    char digits[3];
    int size = 0;
    if (value >= 100)
        digits[size++] = char('0' + value / 100);
    if (value >= 10)
        digits[size++] = char('0' + value / 10 % 10);
    digits[size++] = char('0' + value % 10);
    return ShortString<3>(QByteArrayView(digits, size));
}

} // namespace

ServerPtr parseSourceDetails(const Tpacket &packet, const ParseContext &context)
{
    using namespace parse;
    ServerPtr s = newRecord(packet, context, "Source");
    ByteReader reader(packet.data);
    reader.skip(kHeader);
    s->serverver = decimalText(reader.u8()).view();
    s->hostname = reader.cstring();
    s->map = reader.cstring();
    assignLowered(s->modtype, reader.cstring());
    s->modname = reader.cstring();
    const quint16 appId = reader.u16();
    s->actplayers = reader.u8();
    s->maxplayers = reader.u8();
    s->botplayers = reader.u8();
    s->servertype = char(reader.u8());
    s->ostype = char(reader.u8());
    s->passworded = reader.u8() == 1 ? 1 : 0;
    const quint8 secure = reader.u8();
    if (reader.overrun())
        throw ParseError(QStringLiteral("details reply shorter than its fixed fields"));
    if (secure == 1) {
        s->anticheat = "VAC";
        s->anticheatver = "";
    }
    readTail(reader, appId, *s);
    return s;
}

} // namespace vantix
