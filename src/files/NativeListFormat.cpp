// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/NativeListFormat.h"

#include "files/ListText.h"

#include <array>

namespace vantix {

namespace {

// Fields 0..13 must be present; the fifteenth, passworded, may be missing from a line.
constexpr int kRequiredFields = 14;
constexpr int kMaxFields = 15;

} // namespace

// The line must hold a one-byte category followed directly by the separator, and at least one more
// byte.
bool NativeListFormat::recognises(QByteArrayView firstLine)
{
    return firstLine.size() > 2 && firstLine[1] == kSeparator;
}

int NativeListFormat::categoryOfCode(int code)
{
    if (code == CategoryUnfiltered)
        return CategoryUnfiltered;
    if (code == CategoryNotQueried)
        return CategoryNotQueried;
    return CategoryFiltered;
}

QByteArray NativeListFormat::formatLine(int category, const Tserverdata &s)
{
    QByteArray line;
    // 96 bytes is a rough allowance for the numeric and short text fields; the two longest texts
    // are added.
    line.reserve(96 + s.hostname.size() + s.serverver.size());
    const auto text = [&line](const QByteArray &field) {
        line += ListText::lineSafe(field);
        line += kSeparator;
    };
    const auto number = [&line](int value) {
        line += QByteArray::number(value);
        line += kSeparator;
    };
    // The order must match the field indices that parseLine reads. Numbers skip lineSafe because
    // their digits and sign can never hold FF or a line break.
    number(category);
    text(s.ip.bytes());
    number(s.port);
    text(s.hostname.bytes());
    number(s.actplayers);
    number(s.maxplayers);
    number(s.resplayers);
    text(s.gametype.bytes());
    text(s.modtype.bytes());
    text(s.map.bytes());
    // servertype and ostype share field 10 as two bytes, which parseLine splits apart again.
    text(QByteArray(1, s.servertype) + s.ostype);
    number(s.ping);
    text(s.country.bytes());
    text(s.serverver.bytes());
    number(s.passworded);
    return line;
}

std::optional<ListFileEntry> NativeListFormat::parseLine(QByteArrayView line)
{
    std::array<QByteArrayView, kMaxFields> fields;
    int count = 0;
    qsizetype pos = 0;
    // Each field ends at the next FF, so a line ending in FF yields no empty trailing field.
    // Anything past the fifteenth field is ignored.
    while (count < kMaxFields && pos < line.size()) {
        qsizetype sep = line.indexOf(kSeparator, pos);
        if (sep < 0)
            sep = line.size();
        fields[size_t(count++)] = line.sliced(pos, sep - pos);
        pos = sep + 1;
    }
    if (count < kRequiredFields)
        return std::nullopt;

    const auto category = ListText::toInt(fields[0]);
    const auto port = ListText::toInt(fields[2]);
    const auto act = ListText::toInt(fields[4]);
    const auto max = ListText::toInt(fields[5]);
    const auto res = ListText::toInt(fields[6]);
    const auto ping = ListText::toInt(fields[11]);
    // The address must fit its field whole: a cut one would name another host.
    if (!ListText::isHost(fields[1]))
        return std::nullopt;
    // Field 2 is checked here for 0..65535, and the same value goes to filePlaceholder as both of
    // its numeric arguments.
    if (!category || !port || *port < 0 || *port > 65535 || !act || !max || !res || !ping)
        return std::nullopt;
    std::optional<int> passworded;
    // An empty or missing fifteenth field keeps whatever passworded value filePlaceholder set.
    if (count == kMaxFields && !fields[14].isEmpty()) {
        passworded = ListText::toInt(fields[14]);
        if (!passworded)
            return std::nullopt;
    }

    ListFileEntry entry;
    entry.category = categoryOfCode(*category);
    Tserverdata &s = entry.server;
    s = Tserverdata::filePlaceholder(fields[1].toByteArray(), *port, *port);
    s.hostname = fields[3].toByteArray();
    s.actplayers = *act;
    s.maxplayers = *max;
    s.resplayers = *res;
    s.gametype = fields[7].toByteArray();
    s.modtype = fields[8].toByteArray();
    s.map = fields[9].toByteArray();
    // An empty field 10 keeps the placeholder's servertype and ostype, and a one-byte field keeps
    // its ostype.
    if (fields[10].size() > 0)
        s.servertype = fields[10][0];
    if (fields[10].size() > 1)
        s.ostype = fields[10][1];
    s.ping = *ping;
    s.country = fields[12].toByteArray();
    s.serverver = fields[13].toByteArray();
    if (passworded)
        s.passworded = *passworded;
    return entry;
}

} // namespace vantix
