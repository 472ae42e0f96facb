// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MasterCommand.h"

#include <QList>
#include <algorithm>
#include <iterator>

namespace vantix {

namespace {

using FieldReader = bool (*)(const QByteArray &rest, const QByteArray &customFilter, MasterRequest &r,
                             QString &error);

// A row ties a command prefix to its master kind and to the reader for the text after that prefix.
struct CommandRow
{
    const char *prefix;
    MasterKind kind;
    FieldReader read;
};

// Trims the text and reads it as a base-10 int. On failure the error names the field and quotes
// the text as given, for example bad port "x". out is left unchanged when the check fails.
bool readNumber(const QByteArray &text, int low, int high, const char *what, int &out, QString &error)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high) {
        error = QStringLiteral("bad %1 \"%2\"").arg(QLatin1String(what), QString::fromLatin1(text));
        return false;
    }
    out = value;
    return true;
}

// Trims the host and refuses an empty one; the port must lie in 1..65535.
bool readHostPort(const QByteArray &host, const QByteArray &port, MasterRequest &r, QString &error)
{
    r.host = host.trimmed();
    if (r.host.isEmpty()) {
        error = QStringLiteral("no master host");
        return false;
    }
    return readNumber(port, 1, 65535, "port", r.port, error);
}

// Splits at the first occurrence of sep; false when it does not occur.
bool splitFirst(const QByteArray &text, char sep, QByteArray &head, QByteArray &tail)
{
    const qsizetype at = text.indexOf(sep);
    if (at < 0)
        return false;
    head = text.left(at);
    tail = text.mid(at + 1);
    return true;
}

// The last n ":"-fields of text, and whatever comes before them. Fields
// after a filter are numbers and host names, which hold no ":", while a
// filter may ("\gameaddr\1.2.3.4:27015"): counting from the right keeps it
// whole.
bool splitLast(const QByteArray &text, int n, QByteArray &head, QList<QByteArray> &fields, bool wantHead)
{
    QByteArray rest = text;
    fields.clear();
    for (int i = 0; i < n; ++i) {
        const qsizetype at = rest.lastIndexOf(':');
        const bool last = i == n - 1 && !wantHead;
        if (last) {
            fields.prepend(rest);
            rest.clear();
            break;
        }
        if (at < 0)
            return false;
        fields.prepend(rest.mid(at + 1));
        rest = rest.left(at);
    }
    head = rest;
    return true;
}

// The host runs up to the first colon and the port up to the first "-" after it. The query is all
// the rest, including any later dashes: "host:27950-68 full" gives port 27950 and query "68 full".
bool readHostPortQuery(const QByteArray &rest, const QByteArray &, MasterRequest &r, QString &error)
{
    QByteArray host, tail, port;
    if (!splitFirst(rest, ':', host, tail) || !splitFirst(tail, '-', port, r.query)) {
        error = QStringLiteral("expected HOST:PORT-QUERY");
        return false;
    }
    return readHostPort(host, port, r, error);
}

// The game runs from the first "-" after the port to the next "-", so a game name cannot contain
// "-". The version is everything after that and must be 0..255. Example: "host:27650-game-1".
bool readDoom3(const QByteArray &rest, const QByteArray &, MasterRequest &r, QString &error)
{
    QByteArray host, tail, port, tail2, version;
    if (!splitFirst(rest, ':', host, tail) || !splitFirst(tail, '-', port, tail2) ||
        !splitFirst(tail2, '-', r.game, version)) {
        error = QStringLiteral("expected HOST:PORT-GAME-VERSION");
        return false;
    }
    return readHostPort(host, port, r, error) && readNumber(version, 0, 255, "version", r.version, error);
}

bool readPlainHostPort(const QByteArray &rest, MasterRequest &r, QString &error)
{
    QByteArray host, port;
    if (!splitFirst(rest, ':', host, port)) {
        error = QStringLiteral("expected HOST:PORT");
        return false;
    }
    return readHostPort(host, port, r, error);
}

// Both "wonfilter:" and "customwon:" are 10 characters long, hence mid(10). For wonfilter, the
// filter is everything before the last two colon fields, so it may contain colons itself.
bool readWon(const QByteArray &rest, const QByteArray &customFilter, MasterRequest &r, QString &error)
{
    if (rest.startsWith("wonfilter:")) {
        QByteArray filter;
        QList<QByteArray> f;
        if (!splitLast(rest.mid(10), 2, filter, f, true)) {
            error = QStringLiteral("expected wonfilter:FILTER:HOST:PORT");
            return false;
        }
        r.filter = filter;
        return readHostPort(f[0], f[1], r, error);
    }
    if (rest.startsWith("customwon:")) {
        r.filter = customFilter;
        return readPlainHostPort(rest.mid(10), r, error);
    }
    return readPlainHostPort(rest, r, error);
}

bool readOldWon(const QByteArray &rest, const QByteArray &, MasterRequest &r, QString &error)
{
    return readPlainHostPort(rest, r, error);
}

// 12 and 13 are the lengths of "steamfilter:" and "customfilter:". Only steamfilter keeps the
// split head as the filter. The plain form leaves the filter unset: "3:host:27010" gives region 3,
// host "host" and port 27010.
bool readSteam(const QByteArray &rest, const QByteArray &customFilter, MasterRequest &r, QString &error)
{
    QByteArray head;
    QList<QByteArray> f;
    if (rest.startsWith("steamfilter:")) {
        if (!splitLast(rest.mid(12), 3, head, f, true)) {
            error = QStringLiteral("expected steamfilter:FILTER:REGION:HOST:PORT");
            return false;
        }
        r.filter = head;
    } else if (rest.startsWith("customfilter:")) {
        if (!splitLast(rest.mid(13), 3, head, f, false)) {
            error = QStringLiteral("expected customfilter:REGION:HOST:PORT");
            return false;
        }
        r.filter = customFilter;
    } else if (!splitLast(rest, 3, head, f, false)) {
        error = QStringLiteral("expected REGION:HOST:PORT");
        return false;
    }
    return readNumber(f[0], 0, 255, "region", r.region, error) && readHostPort(f[1], f[2], r, error);
}

// One row per UDP master kind.
constexpr CommandRow kRows[] = {
    {"idmaster-", MasterKind::Quake3, readHostPortQuery},
    {"q4master-", MasterKind::Quake4, readHostPortQuery},
    {"etmaster-", MasterKind::Raw, readHostPortQuery},
    {"idd3master-", MasterKind::Doom3, readDoom3},
    {"wonmaster-", MasterKind::Won, readWon},
    {"wonmaster2-", MasterKind::OldWon, readOldWon},
    {"steammaster-", MasterKind::Steam, readSteam},
};

// No prefix in kRows is the start of another ("wonmaster-" against "wonmaster2-" differs at the
// tenth character), so the first row that matches is the only row that matches.
const CommandRow *rowFor(const QByteArray &command)
{
    const auto it = std::find_if(std::begin(kRows), std::end(kRows),
                                 [&](const CommandRow &row) { return command.startsWith(row.prefix); });
    return it == std::end(kRows) ? nullptr : it;
}

} // namespace

// Example: "*q3*idmaster-host:27950-68" returns "q3" and leaves "idmaster-host:27950-68". With
// fewer than two "*" the command is left untouched.
QByteArray MasterCommand::takeMasterHint(QByteArray &command)
{
    const qsizetype first = command.indexOf('*');
    const qsizetype second = first < 0 ? -1 : command.indexOf('*', first + 1);
    if (second < 0)
        return {};
    const QByteArray hint = command.mid(first + 1, second - first - 1);
    command.replace('*' + hint + '*', QByteArray());
    return hint;
}

// Gives the prefix of the first row of that kind, or empty bytes for a kind with no row.
QByteArray MasterCommand::prefixOf(MasterKind kind)
{
    for (const CommandRow &row : kRows)
        if (row.kind == kind)
            return row.prefix;
    return {};
}

bool MasterCommand::isUdpMasterCommand(const QByteArray &command)
{
    // Works on a copy so the caller's command keeps its hint.
    QByteArray text = command;
    takeMasterHint(text);
    return rowFor(text) != nullptr;
}

std::optional<MasterRequest> MasterCommand::parse(QByteArray command, const QByteArray &customFilter,
                                                  QString *error)
{
    MasterRequest r;
    r.masterHint = takeMasterHint(command);
    const CommandRow *row = rowFor(command);
    QString why;
    if (!row) {
        why = QStringLiteral("not a UDP master command");
    } else {
        r.kind = row->kind;
        // The reader gets only the text after the prefix. A request that was partly filled before
        // the reader failed is dropped; only the error text leaves this function.
        if (row->read(command.mid(qsizetype(qstrlen(row->prefix))), customFilter, r, why))
            return r;
    }
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace vantix
