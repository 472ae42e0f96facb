// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ListExporter.h"

#include "files/NativeListFormat.h"
#include "files/ServerJson.h"
#include "services/DebugLog.h"

#include <QJsonDocument>
#include <QSaveFile>
#include <array>
#include <utility>

namespace vantix {

namespace {

// Error code given to reportError whenever the export fails, both when the file cannot be opened
// and when a write or the commit fails.
constexpr int kErrorExportFailed = -47;

// The word each format puts into its log lines.
QString logName(ExportFormat format)
{
    // Each enumerator has its own case, so the empty string below is returned only for a value
    // that none of them names.
    switch (format) {
    case ExportFormat::List:
        return QStringLiteral("list");
    case ExportFormat::Csv:
        return QStringLiteral("CSV list");
    case ExportFormat::IpList:
        return QStringLiteral("IP list");
    case ExportFormat::Json:
        return QStringLiteral("JSON list");
    case ExportFormat::Qstat:
        return QStringLiteral("qstat list");
    }
    return {};
}

// RFC 4180: a field with a comma, a quote or a line break is quoted and its
// quotes doubled; every other field is written as it is.
QByteArray csvField(const QByteArray &field)
{
    // Example: the field `a,b` becomes `"a,b"` and the field `5" x` becomes `"5"" x"`; a field
    // with none of the four characters is returned as it is, without a copy.
    if (!field.contains(',') && !field.contains('"') && !field.contains('\n') && !field.contains('\r'))
        return field;
    QByteArray quoted = field;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

} // namespace

QByteArray ListExporter::csvLine(const Tserverdata &s)
{
    QByteArray line = s.ip.bytes() + ':' + QByteArray::number(s.port);
    const auto add = [&line](const QByteArray &field) {
        line += ',';
        line += csvField(field);
    };
    add(s.hostname.bytes());
    add(QByteArray::number(s.actplayers));
    add(QByteArray::number(s.maxplayers));
    add(QByteArray::number(s.resplayers));
    add(s.gametype.bytes());
    add(s.modtype.bytes());
    add(s.map.bytes());
    // The types column is the single servertype byte followed by ostype.
    add(QByteArray(1, s.servertype) + s.ostype);
    add(QByteArray::number(s.ping));
    add(s.country.bytes());
    return line;
}

QByteArray ListExporter::ipLine(const Tserverdata &s)
{
    return s.ip.bytes() + ':' + QByteArray::number(s.port);
}

QByteArray ListExporter::qstatType(const QByteArray &gametype)
{
    // The scan is linear and exact, so a case difference means no match. Several codes share one
    // type, such as Q4 and Q4D, which both map to Q4S.
    static const std::array<std::pair<const char *, const char *>, 18> types = {{
        {"Q3", "Q3S"},
        {"ET", "WOETS"},
        {"Q2", "Q2S"},
        {"QW", "QWS"},
        {"HL", "A2S"},
        {"Source", "A2S"},
        {"D3", "DM3S"},
        {"Q4", "Q4S"},
        {"Q4D", "Q4S"},
        {"Warsow", "WARSOWS"},
        {"WSW", "WARSOWS"},
        {"UT", "UNS"},
        {"UT2", "UT2S"},
        {"UT2004", "UT2004S"},
        {"SV", "SAS"},
        {"TR", "TBS"},
        {"Call of Duty", "CODS"},
        {"Call of Duty 2", "COD2S"},
    }};
    for (const auto &[code, type] : types) {
        if (gametype == code)
            return type;
    }
    // An empty result tells qstatLine to write the address alone.
    return {};
}

QByteArray ListExporter::qstatLine(const Tserverdata &s)
{
    const QByteArray type = qstatType(s.gametype.bytes());
    return type.isEmpty() ? ipLine(s) : type + ' ' + ipLine(s);
}

ListExporter::Result ListExporter::exportFile(ExportFormat format, const QString &path,
                                              std::span<const ListFileRow> rows, int category,
                                              const Progress &progress)
{
    const QString name = logName(format);
    debugLog(LevelMilestone, QStringLiteral("Attempting to export ") + name + QStringLiteral(" to ") + path);
    Result result;
    // QSaveFile writes to a temporary file; path is replaced only by commit below, and
    // cancelWriting throws the temporary file away.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        reportError(kErrorExportFailed, path + QStringLiteral(": ") + result.error);
        return result;
    }
    // The total counts every row, including those skipped later, because progress is reported by
    // row index and not by servers written.
    const qint64 total = qint64(rows.size());
    QByteArray buffer;
    // A short write counts as a failure. The buffer is cleared only after the whole of it was
    // written.
    const auto flush = [&] {
        if (file.write(buffer) != buffer.size())
            return false;
        buffer.clear();
        return true;
    };
    bool ok = true;
    if (format == ExportFormat::Json)
        buffer += "[\n";
    // After a failed flush, ok is false and the loop ends at once.
    for (qsizetype i = 0; i < qsizetype(rows.size()) && ok; ++i) {
        const ListFileRow &row = rows[size_t(i)];
        // A row without a server is not counted in written, so it never gets a JSON comma.
        if (!row.server) {
            debugLog(LevelAlert,
                     QStringLiteral("Server Pointers for node %1 are incorrect - Not Saving").arg(i));
            continue;
        }
        if (category != kAllCategories && row.category != category)
            continue;
        const Tserverdata &s = *row.server;
        switch (format) {
        case ExportFormat::List:
            // Only the native format carries the row's category; the CSV, IP and qstat lines leave
            // it out.
            buffer += NativeListFormat::formatLine(row.category, s) + '\n';
            break;
        case ExportFormat::Csv:
            // CSV rows end in CRLF as RFC 4180 asks; the other text formats end in LF.
            buffer += csvLine(s) + "\r\n";
            break;
        case ExportFormat::IpList:
            buffer += ipLine(s) + '\n';
            break;
        case ExportFormat::Qstat:
            buffer += qstatLine(s) + '\n';
            break;
        case ExportFormat::Json: {
            QJsonObject object = ServerJson::toJson(s);
            object.insert(QStringLiteral("category"), row.category);
            // written counts records already in the buffer, so every record except the first is
            // preceded by a comma and a line break.
            if (result.written > 0)
                buffer += ",\n";
            buffer += QJsonDocument(object).toJson(QJsonDocument::Compact);
            break;
        }
        }
        ++result.written;
        // The buffer is written out each time it passes 256 KiB, so memory stays bounded; whatever
        // is left is written by the final flush.
        if (buffer.size() > 256 * 1024)
            ok = flush();
        // Example: at i = 999 the callback gets (1000, total).
        if (progress && (i + 1) % 1000 == 0)
            progress(i + 1, total);
    }
    if (format == ExportFormat::Json)
        buffer += result.written > 0 ? "\n]\n" : "]\n";
    // The calls short-circuit: the commit, and so the rename, happens only when every write
    // succeeded.
    ok = ok && flush() && file.commit();
    // This is sent on both success and failure, so the progress display is always closed.
    if (progress)
        progress(0, -1);
    if (!ok) {
        result.error = file.errorString();
        // Nothing reached path, so no server counts as written.
        result.written = 0;
        file.cancelWriting();
        reportError(kErrorExportFailed, path + QStringLiteral(": ") + result.error);
        return result;
    }
    result.ok = true;
    debugLog(LevelMilestone, QStringLiteral("Export ") + name + QStringLiteral(" finished saving [") +
                                 QString::number(result.written) + QStringLiteral("] servers"));
    return result;
}

} // namespace vantix
