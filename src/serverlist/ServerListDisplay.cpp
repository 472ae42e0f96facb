// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerListDisplay.h"

#include "serverlist/ColourMarkup.h"
#include "serverlist/QuakeNameRuns.h"

#include <QRegularExpression>
#include <array>
#include <cstring>

namespace vantix {
namespace {

// pad(5, 2) gives "05", pad(-5, 2) gives "-05" and pad(123, 2) gives "123", because the precision
// is only a minimum.
QString pad(int value, int digits)
{
    // printf "%.Nd": at least N digits, the sign in front.
    return QString::asprintf("%.*d", digits, value);
}

// Server type then OS type, one byte each, so 'd' and 'l' give "dl".
QByteArray twoChars(const Tserverdata &s)
{
    return QByteArray(1, s.servertype) + QByteArray(1, s.ostype);
}

int sign(qint64 v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

QString categoryName(ServerCategory category)
{
    switch (category) {
    case ServerCategory::Unfiltered:
        return QStringLiteral("unfiltered");
    case ServerCategory::Filtered:
        return QStringLiteral("filtered");
    case ServerCategory::NotQueried:
        return QStringLiteral("not queried");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QString columnHeader(int column)
{
    static const char *const headers[] = {"IP", "Name", "Status", "Type", "Map", "OS", "Ping", "Country"};
    // Any column outside 0..7 gets an empty header.
    return column >= 0 && column < ServerListColumnCount ? QLatin1String(headers[column]) : QString();
}

QString categoryCellText(ServerCategory category, int column, int childCount, const QString &filterName)
{
    // Only the IP and Name columns of a category row show text, and Name stays empty while the
    // category has no servers.
    if (column == ColumnIp)
        return categoryName(category);
    if (column != ColumnName || childCount == 0)
        return {};
    if (category == ServerCategory::Filtered) {
        QString name = filterName;
        // Any "_space_", in any case, becomes a blank, so "Fast_space_Servers" shows as "Fast
        // Servers".
        name.replace(QStringLiteral("_space_"), QStringLiteral(" "), Qt::CaseInsensitive);
        return QString::number(childCount) + QStringLiteral(" servers matching '") + name + QLatin1Char('\'');
    }
    return QString::number(childCount) + QStringLiteral(" servers");
}

QString serverCellText(const Tserverdata &s, int column, const ServerListOptions &options)
{
    // The address column is filled even for placeholders; apart from it, a placeholder shows only
    // its host name.
    if (column == ColumnIp)
        return s.ip.toString() + QLatin1Char(':') + QString::number(s.port);
    if (s.isPlaceholder())
        return column == ColumnName ? s.hostname.toString() : QString();
    switch (column) {
    case ColumnName:
        if (options.q3name && isQuakeNameGame(s.gametype.bytes()))
            return stripQuakeColourCodes(s.hostname.toString());
        // QuakeWorld's own character set: coloured letters have the high
        // bit set, which would read as accented junk.
        if (options.q3name && s.gametype == "QW")
            return quakeWorldPlainText(s.hostname.view());
        return s.hostname.toString();
    case ColumnStatus: {
        // Example: 5 of 16 players with 4 reserved reads "05/16-4".
        QString text = pad(s.actplayers, 2) + QLatin1Char('/') + pad(s.maxplayers, 2);
        if (s.resplayers >= 1)
            text += QLatin1Char('-') + pad(s.resplayers, 1);
        return text;
    }
    case ColumnType:
        // A single space rather than an empty text when the type text is switched off.
        if (!options.showTextType)
            return QStringLiteral(" ");
        // The joined text is cut to 41 characters.
        return (s.gametype.toString() + QLatin1Char('/') + s.modtype.toString()).left(41);
    case ColumnMap:
        return s.map.toString();
    case ColumnOs:
        return QString::fromLatin1(twoChars(s));
    case ColumnPing:
        // Example: a ping of 45 reads "045".
        return pad(s.ping, 3);
    case ColumnCountry:
        return options.showTextCountry ? s.country.toString() : QStringLiteral(" ");
    default:
        return {};
    }
}

CellStyle serverCellStyle(const Tserverdata &s, int column, const ColourScheme &scheme,
                          const ServerListOptions &options)
{
    CellStyle style{scheme.normal, false};
    if (s.isPlaceholder()) {
        style.colour = scheme.notQueried;
        return style;
    }
    const bool answered = s.answered();
    switch (column) {
    case ColumnIp:
        style.colour = answered ? scheme.ip : scheme.notQueried;
        break;
    case ColumnName:
    case ColumnStatus:
        if (!answered) {
            style.colour = scheme.notQueried;
            break;
        }
        // Each test may override the one before: a server over its public
        // slots is drawn bold.
        if (s.actplayers == 0)
            style.colour = scheme.empty;
        if (s.actplayers == s.maxplayers)
            style.colour = scheme.busy;
        if (s.actplayers == s.maxplayers - s.resplayers)
            style.colour = scheme.busy;
        // Example: 20 slots with 4 reserved and 18 players pass this last test and are drawn busy
        // and bold, while 0 of 0 is first set to empty and then to busy.
        if (s.actplayers > s.maxplayers - s.resplayers) {
            style.colour = scheme.busy;
            style.bold = true;
        }
        break;
    case ColumnType:
    case ColumnOs:
        if (!answered)
            style.colour = scheme.notQueried;
        break;
    case ColumnMap:
        style.colour = answered ? scheme.mapname : scheme.notQueried;
        break;
    case ColumnPing:
        if (!answered)
            style.colour = scheme.notQueried;
        else if (s.ping < options.pingLow)
            style.colour = scheme.pingOk;
        else if (s.ping < options.pingMedium)
            style.colour = scheme.pingHigh;
        else
            style.colour = scheme.pingBad;
        break;
    default:
        break;
    }
    return style;
}

CellStyle categoryCellStyle(int column, bool expanded, const ColourScheme &scheme)
{
    // The IP column of a category row holds the category name and is the only bold cell.
    return {expanded ? scheme.expanded : scheme.normal, column == ColumnIp};
}

Colour selectedTextColour(Colour colour)
{
    // Only the low 24 bits are kept, so the top byte of the result is 0 whatever the input.
    return (resolveColour(colour) ^ 0xFF193446u) & 0x00FFFFFFu;
}

// ASCII a..z fold to upper case and other bytes compare unsigned. So "abc" sorts before "ABD", a
// prefix sorts first ("ab" before "abc"), and '_' (0x5F) sorts after every letter.
int compareText(const QByteArray &a, const QByteArray &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        auto up = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; };
        const auto ca = static_cast<unsigned char>(up(a[i]));
        const auto cb = static_cast<unsigned char>(up(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return sign(qint64(a.size()) - qint64(b.size()));
}

QByteArray ipSortKey(const QByteArray &ip)
{
    const QList<QByteArray> parts = ip.split('.');
    // Anything other than four dot-separated parts gives an empty key; an empty or non-numeric
    // part fails toInt and gives an empty key too.
    if (parts.size() != 4)
        return {};
    QByteArray key;
    for (const auto &part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || v < 0)
            return {};
        // Each part is padded to three digits so that a plain text compare orders addresses
        // numerically, as "009" sorts before "010".
        key += QByteArray::number(v).rightJustified(3, '0');
    }
    return key;
}

QByteArray statusSortKey(const Tserverdata &s)
{
    // act*100 then max, each written with at least three digits, read as
    // one number. Kept as digits so no player count can overflow it.
    QByteArray key = QByteArray::number(qint64(s.actplayers) * 100).rightJustified(3, '0') +
                     QByteArray::number(s.maxplayers).rightJustified(3, '0');
    // Strips leading zeros but keeps the last character. For example, 5 of 16 gives "500016", 0 of
    // 16 gives "000016" which becomes "16", and 0 of 0 gives "0".
    qsizetype zeros = 0;
    while (zeros < key.size() - 1 && key[zeros] == '0')
        ++zeros;
    return key.mid(zeros);
}

std::optional<qint64> ipSortNumber(QByteArrayView ip)
{
    qint64 key = 0;
    int parts = 0;
    // The value -1 means no digit has been read yet in the current part, so an empty part
    // ("1..2.3", or a leading or trailing dot) is rejected.
    int value = -1;
    for (char c : ip) {
        if (c >= '0' && c <= '9') {
            value = (value < 0 ? 0 : value) * 10 + (c - '0');
            if (value > 999)
                return std::nullopt;
        } else if (c == '.' && value >= 0 && parts < 3) {
            key = key * 1000 + value;
            ++parts;
            value = -1;
        } else {
            return std::nullopt;
        }
    }
    if (parts != 3 || value < 0)
        return std::nullopt;
    return key * 1000 + value;
}

qint64 statusSortNumber(const Tserverdata &s)
{
    // Room for the digits of maxplayers, at least three.
    qint64 scale = 1000;
    // Adds one factor of 10 for each digit of maxplayers beyond three, so maxplayers never reaches
    // the act part. For example, 5 of 16 gives 5*100*1000+16 = 500016, the same as statusSortKey.
    for (qint64 m = s.maxplayers; m >= 1000; m /= 10)
        scale *= 10;
    return qint64(s.actplayers) * 100 * scale + s.maxplayers;
}

int compareDigits(const QByteArray &a, const QByteArray &b)
{
    // Without leading zeros, a longer string is the larger number; strings of equal length compare
    // byte by byte, which for digits is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = std::memcmp(a.constData(), b.constData(), std::size_t(a.size()));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareServers(const Tserverdata &a, const Tserverdata &b, int column)
{
    switch (column) {
    case ColumnIp: {
        const auto ka = ipSortNumber(a.ip.bytes());
        const auto kb = ipSortNumber(b.ip.bytes());
        // An address that does not parse ties with every other address.
        if (!ka || !kb)
            return 0;
        return sign(*ka - *kb);
    }
    case ColumnName:
        return compareText(a.hostname.bytes(), b.hostname.bytes());
    case ColumnStatus: {
        // A negative count on either side makes the pair tie.
        if (a.actplayers < 0 || a.maxplayers < 0 || b.actplayers < 0 || b.maxplayers < 0)
            return 0;
        return compareDigits(statusSortKey(a), statusSortKey(b));
    }
    case ColumnType:
        // Compares "gametype/modtype" as one text, the same string the Type column shows before
        // its 41-character cut.
        return compareText(a.gametype.bytes() + '/' + a.modtype.bytes(),
                           b.gametype.bytes() + '/' + b.modtype.bytes());
    case ColumnMap:
        return compareText(a.map.bytes(), b.map.bytes());
    case ColumnOs:
        return compareText(twoChars(a), twoChars(b));
    case ColumnPing:
        // Widened to 64 bits so the difference of two extreme ints cannot overflow.
        return sign(qint64(a.ping) - qint64(b.ping));
    case ColumnCountry:
        return compareText(a.country.bytes(), b.country.bytes());
    default:
        return 0;
    }
}

// "QW" is not listed; serverCellText and serverNameRuns test for it separately.
bool isQuakeNameGame(const QByteArray &g)
{
    static const char *const games[] = {
        "ET", "Q3", "D3", "Q4", "Q4D", "Warsow", "CoD:United Offensive", "Call of Duty"};
    for (const char *name : games)
        if (g == name)
            return true;
    return false;
}

int flagIndex(const QByteArray &cc)
{
    // An exact, case-sensitive match: "GB" gives 0 and "gb" gives -1.
    static constexpr std::array<const char *, 44> codes{
        "GB", "US", "DE", "RU", "FI", "PL", "SE", "UA", "PT", "DK", "HU", "NL", "BE", "AT", "IT",
        "CZ", "CH", "BG", "FR", "NO", "TR", "LV", "LT", "ES", "EE", "CY", "AR", "AU", "BR", "CA",
        "CN", "GR", "HK", "IE", "IL", "JP", "KR", "MY", "NZ", "RO", "SG", "TH", "TW", "VE"};
    for (std::size_t i = 0; i < codes.size(); ++i)
        if (cc == codes[i])
            return int(i);
    return -1;
}

QString expandServerTemplate(const QString &templ, const Tserverdata &s)
{
    // "port" and "gameport" both give the game port, while "queryport" gives s.port, the port
    // shown in the IP column.
    const std::pair<const char *, QString> vars[] = {
        {"hostname", s.hostname.toString()},
        {"ip", s.ip.toString()},
        {"queryport", QString::number(s.port)},
        {"gameport", QString::number(s.gameport)},
        {"port", QString::number(s.gameport)},
        {"ping", QString::number(s.ping)},
        {"map", s.map.toString()},
        {"currentplayers", QString::number(s.actplayers)},
        {"maxplayers", QString::number(s.maxplayers)},
        {"country", s.country.toString()},
        {"gametype", s.gametype.toString()},
        {"modtype", s.modtype.toString()},
    };
    // One pass, so a server name that itself contains "%ip%" stays as it is.
    static const QRegularExpression var(QStringLiteral("%([A-Za-z]+)%"));
    QString out;
    qsizetype last = 0;
    // Names are matched case-insensitively, so "%IP%" works. An unknown name such as "%foo%" stays
    // in place, because last does not move past it and that text is copied with the next segment.
    for (auto it = var.globalMatch(templ); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        for (const auto &[key, value] : vars) {
            if (name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0) {
                out += templ.mid(last, m.capturedStart() - last) + value;
                last = m.capturedEnd();
                break;
            }
        }
    }
    // The text after the last replaced variable, including any unknown ones, is copied unchanged.
    return out + templ.mid(last);
}

} // namespace vantix
