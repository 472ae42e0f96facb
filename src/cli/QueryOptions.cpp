// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/QueryOptions.h"

#include "engine/QueryProtocol.h"

namespace vantix {

namespace {

// The text is read as 64-bit so that a huge value fails the range check instead of wrapping.
// Bounds are inclusive; for example, "70000" fails 1 to 65535. Empty or non-numeric text also
// fails, and *out is left unchanged on failure.
bool parseNumber(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    *out = int(v);
    return true;
}

} // namespace

bool parseQueryAddress(const QString &text, QueryAddress *out, QString *error)
{
    // Game servers and the engine speak IPv4; "[::1]:27960" or "::1" would
    // otherwise be cut at its last colon into a nonsense host.
    if (text.startsWith(QLatin1Char('[')) || text.count(QLatin1Char(':')) > 1) {
        *error = QStringLiteral("IPv6 address \"%1\": only IPv4 servers can be queried").arg(text);
        return false;
    }
    QString host = text;
    int port = 0;
    // At most one colon remains at this point, so "example.org:27960" splits into host
    // "example.org" and port 27960; with no colon the port stays 0, meaning the game's ports are
    // probed.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        host = text.left(colon);
        // A port written explicitly must be 1 to 65535, so "host:0" and "host:" are errors, while
        // leaving the port out gives 0.
        if (!parseNumber(text.mid(colon + 1), 1, 65535, &port)) {
            *error = QStringLiteral("bad port in address \"%1\" (1-65535)").arg(text);
            return false;
        }
    }
    // Catches ":27960", whose host is empty, and a host containing a space.
    if (host.isEmpty() || host.contains(QLatin1Char(' '))) {
        *error = QStringLiteral("bad host in address \"%1\"").arg(text);
        return false;
    }
    out->host = host.toLatin1();
    out->port = port;
    return true;
}

QString queryUsageText()
{
    return QStringLiteral(
        "usage: vantix4-query [options] ADDRESS...\n"
        "       vantix4-query [options] --file FILE\n"
        "       vantix4-query [options] --master CODE HOST[:PORT] [--list-only]\n"
        "       vantix4-query [options] --decode FILE...\n"
        "\n"
        "ADDRESS is host[:port]; without a port the game's ports are probed.\n"
        "\n"
        "  --game CODE        protocol code (Q3, QW, Q2, HL, SQ, D3, Q4, GS, UT, UT2, TR, SV, WARSOW...);\n"
        "                     default: from the port, else probed\n"
        "  --file FILE        servers from a list file in any importable format ('-' = stdin)\n"
        "  --master CODE HOST[:PORT]  fetch a master's whole list (CODE Q3 or SQ), then query it\n"
        "  --master-query N   protocol number asked of a Quake 3 master (default 68)\n"
        "  --list-only        with --master or --file: print ip:port lines, query nothing\n"
        "  --decode FILE...   parse saved datagrams as one server's reply and print the record\n"
        "  --json | --csv     output format (default: a table)\n"
        "  --color            ANSI colours for names in the table on a terminal\n"
        "  --rate PPS         packets per second (default: the settings, with ARMS)\n"
        "  --byte-rate BPS    bytes per second (default: the settings)\n"
        "  --timeout MS       wait for a reply to the last try (default 1000)\n"
        "  --retries N        tries after the first (default 5), spaced by the measured round trip\n"
        "  --filter FILE      print only servers passing this .flt filter script\n"
        "  --quiet            no progress line on stderr\n"
        "  --help             this text\n"
        "\n"
        "Exit status: 0 every server answered, 1 some did not, 2 usage error.\n");
}

// Parses the arguments in one pass and returns at the first bad option with error set. Conflicts
// between options are checked only after every argument has been read.
ParsedOptions parseQueryOptions(const QStringList &arguments)
{
    ParsedOptions parsed;
    QueryOptions &o = parsed.options;
    QString &error = parsed.error;
    bool jsonSet = false;
    bool csvSet = false;
    bool decodeMode = false;

    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        // Takes the next argument by advancing i, so the value is never read as an option or
        // address, even if it starts with '-'.
        const auto value = [&](QString *out) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            *out = arguments[++i];
            return true;
        };
        // Reads the next argument as a number within inclusive bounds, naming the option and
        // bounds in the error.
        const auto number = [&](int low, int high, int *out) {
            QString text;
            if (!value(&text))
                return false;
            if (!parseNumber(text, low, high, out)) {
                error = QStringLiteral("option %1: \"%2\" is not a number from %3 to %4")
                            .arg(arg, text)
                            .arg(low)
                            .arg(high);
                return false;
            }
            return true;
        };
        QString text;
        int n = 0;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            o.help = true;
        } else if (arg == QLatin1String("--game")) {
            if (!value(&text))
                return parsed;
            // The code is upper-cased here; whether a protocol exists for it is checked only after
            // the loop.
            o.game = text.toUpper().toLatin1();
            if (o.game.isEmpty() || o.game.contains(',')) {
                error = QStringLiteral("option --game: \"%1\" is not a protocol code").arg(text);
                return parsed;
            }
        } else if (arg == QLatin1String("--file")) {
            if (!value(&o.listFile))
                return parsed;
        } else if (arg == QLatin1String("--master")) {
            if (!value(&text))
                return parsed;
            o.masterCode = text.toUpper().toLatin1();
            // --master takes two values, the code and then the address, in that order.
            if (*o.masterCode != "Q3" && *o.masterCode != "SQ") {
                error = QStringLiteral("option --master: unknown master code \"%1\" (Q3 or SQ)").arg(text);
                return parsed;
            }
            if (!value(&text))
                return parsed;
            if (!parseQueryAddress(text, &o.master, &error)) {
                error = QStringLiteral("option --master: ") + error;
                return parsed;
            }
            // Without a port the master's default depends on its code: 27950 for Q3, 27011 for SQ.
            if (o.master.port == 0)
                o.master.port = *o.masterCode == "Q3" ? 27950 : 27011;
        } else if (arg == QLatin1String("--master-query")) {
            if (!value(&text))
                return parsed;
            // Stored as given; nothing checks that it is a number.
            o.masterQuery = text.toLatin1();
        } else if (arg == QLatin1String("--list-only")) {
            o.listOnly = true;
        } else if (arg == QLatin1String("--decode")) {
            // Switches later non-option arguments to decode files; addresses given earlier stay
            // addresses and are rejected after the loop.
            decodeMode = true;
        } else if (arg == QLatin1String("--json")) {
            jsonSet = true;
            // Both flags are kept, so --json followed by --csv is reported as a conflict rather
            // than the last one winning.
            o.style = OutputStyle::Json;
        } else if (arg == QLatin1String("--csv")) {
            csvSet = true;
            o.style = OutputStyle::Csv;
        } else if (arg == QLatin1String("--color") || arg == QLatin1String("--colour")) {
            o.color = true;
        } else if (arg == QLatin1String("--rate")) {
            if (!number(1, 1000000, &n))
                return parsed;
            o.packetRate = n;
        } else if (arg == QLatin1String("--byte-rate")) {
            if (!number(100, 1000000000, &n))
                return parsed;
            o.byteRate = n;
        } else if (arg == QLatin1String("--timeout")) {
            if (!number(1, 600000, &o.timeoutMs))
                return parsed;
        } else if (arg == QLatin1String("--retries")) {
            if (!number(0, 100, &o.retries))
                return parsed;
        } else if (arg == QLatin1String("--filter")) {
            if (!value(&o.filterFile))
                return parsed;
        } else if (arg == QLatin1String("--quiet") || arg == QLatin1String("-q")) {
            o.quiet = true;
        } else if (arg.startsWith(QLatin1String("--")) ||
                   (arg.startsWith(QLatin1Char('-')) && arg.size() > 1)) {
            // A lone "-" is not treated as an option: it falls through to a decode file or an
            // address.
            error = QStringLiteral("unknown option %1").arg(arg);
            return parsed;
        } else if (decodeMode) {
            o.decodeFiles.append(arg);
        } else {
            QueryAddress address;
            if (!parseQueryAddress(arg, &address, &error))
                return parsed;
            o.addresses.append(address);
        }
    }
    // With help asked for, the later checks are skipped, so "--help" alone is not an error.
    if (o.help)
        return parsed;
    // Only the first failing check sets the error; for example, "--decode" with no files reports
    // that a FILE is needed.
    if (jsonSet && csvSet)
        error = QStringLiteral("--json and --csv cannot be used together");
    else if (decodeMode && o.decodeFiles.isEmpty())
        error = QStringLiteral("--decode needs at least one FILE");
    else if (decodeMode && (!o.addresses.isEmpty() || !o.listFile.isEmpty() || o.masterCode))
        error = QStringLiteral("--decode cannot be combined with addresses, --file or --master");
    else if (!decodeMode && o.addresses.isEmpty() && o.listFile.isEmpty() && !o.masterCode)
        error = QStringLiteral("no servers given: name an ADDRESS, --file FILE, --master or --decode");
    else if (o.listOnly && o.listFile.isEmpty() && !o.masterCode)
        error = QStringLiteral("--list-only needs --master or --file");
    else if (!o.game.isEmpty() &&
             !findQueryProtocol(std::string_view(o.game.constData(), size_t(o.game.size()))))
        error =
            QStringLiteral("option --game: unknown protocol code \"%1\"").arg(QString::fromLatin1(o.game));
    return parsed;
}

} // namespace vantix
