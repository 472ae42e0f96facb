// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MenuCommandText.h"

#include <QList>

namespace vantix::MenuCommandText {

// Splits the text of the menu commands that are not UDP masters into their fields. It handles
// comma-separated "tcpmaster1-" fields, "gslist-" option lines split into blank-separated
// arguments with quotes, key fields built from a key, and web addresses limited to http and https.
// Each parser returns no value when a required part is missing, so a caller can refuse the whole
// command.
std::optional<TcpMaster> parseTcpMaster(const QByteArray &fields)
{
    QList<QByteArray> parts;
    QByteArray rest = fields;
    // Only the first three commas split, so the filter after them keeps any commas of its own:
    // "ut,K,0,a,b" gives game "ut", key field "K", location "0" and filter "a,b"; fewer than three
    // commas refuses the text.
    for (int i = 0; i < 3; ++i) {
        const qsizetype at = rest.indexOf(',');
        if (at < 0)
            return std::nullopt;
        parts << rest.left(at);
        rest = rest.mid(at + 1);
    }
    TcpMaster t;
    t.game = QString::fromLatin1(parts[0].trimmed());
    // Game and location are trimmed, but the key field and the filter keep their bytes exactly.
    t.keyField = QString::fromLatin1(parts[1]);
    t.location = QString::fromLatin1(parts[2].trimmed());
    t.filter = QString::fromLatin1(rest);
    if (t.game.isEmpty())
        return std::nullopt;
    return t;
}

namespace {

// Splits a command line at blanks; "..." keeps blanks inside one argument.
QList<QByteArray> arguments(const QByteArray &text)
{
    QList<QByteArray> out;
    QByteArray current;
    bool quoted = false;
    bool any = false;
    // The quote characters themselves are dropped and only toggle the mode: -f "a b" gives the two
    // arguments -f and a b, and a bare "" still yields one empty argument because any is set.
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                out << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        out << current;
    return out;
}

} // namespace

std::optional<GslistOptions> parseGslist(const QByteArray &params)
{
    const QList<QByteArray> args = arguments(params);
    GslistOptions o;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QByteArray &a = args[i];
        // An option whose value is missing at the end of the line is skipped rather than refused;
        // -Y needs both a game and a key after it.
        const bool hasNext = i + 1 < args.size();
        if (a == "-n" && hasNext) {
            o.game = QString::fromLatin1(args[++i]);
        } else if (a == "-Y" && i + 2 < args.size()) {
            o.game = QString::fromLatin1(args[++i]);
            o.key = args[++i];
        } else if (a == "-x" && hasNext) {
            const QByteArray master = args[++i];
            // The last colon splits off the port. A port that is not a number from 1 to 65535
            // refuses the whole command. With no colon, or one at the very start, the whole text
            // is the host and port stays 0.
            const qsizetype colon = master.lastIndexOf(':');
            if (colon > 0) {
                bool ok = false;
                const int port = master.mid(colon + 1).toInt(&ok);
                if (!ok || port < 1 || port > 65535)
                    return std::nullopt;
                o.port = quint16(port);
                o.host = QString::fromLatin1(master.left(colon));
            } else {
                o.host = QString::fromLatin1(master);
            }
        } else if (a == "-f" && hasNext) {
            o.filter = QString::fromLatin1(args[++i]);
        }
        // Output and display options of the outside tool mean nothing here.
    }
    // Only a game is required; host, port, key and filter may all stay empty.
    if (o.game.isEmpty())
        return std::nullopt;
    return o;
}

QString keyFieldFor(const QByteArray &key)
{
    // The key characters sit at positions 3, 5, 7, ... of the field.
    QString field = QStringLiteral("00");
    // Example: key "abc" gives "00a0b0c0", which is padded with zeros to 13 characters as
    // "00a0b0c000000". A six-character key gives 14 characters and gets no padding.
    for (char c : key) {
        field += QLatin1Char(c);
        field += QLatin1Char('0');
    }
    while (field.size() < 13)
        field += QLatin1Char('0');
    return field;
}

std::optional<QUrl> webUrl(const QByteArray &text)
{
    // The text is trimmed first, and strict parsing turns malformed addresses into an invalid URL,
    // which is refused here.
    const QUrl url(QString::fromUtf8(text.trimmed()), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

} // namespace vantix::MenuCommandText
