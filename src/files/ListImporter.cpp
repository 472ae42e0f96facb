// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/ListImporter.h"

#include "engine/Ipv4Text.h"
#include "files/LineReader.h"
#include "files/ListText.h"
#include "files/NativeListFormat.h"
#include "platform/HostAddresses.h"
#include "services/DebugLog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <optional>

namespace vantix {

namespace {

// Error code given to reportError when a file cannot be opened or reading fails.
constexpr int kErrorImportFailed = -46;
// These three bytes are removed from the first line only, by the sliced(3) in process.
constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

struct Counts
{
    qsizetype tabs = 0;
    qsizetype commas = 0;
    qsizetype pipes = 0;
};

// detect uses these counts of the first line to tell the delimited formats apart.
Counts countSeparators(QByteArrayView line)
{
    Counts c;
    for (const char ch : line) {
        c.tabs += ch == '\t';
        c.commas += ch == ',';
        c.pipes += ch == '|';
    }
    return c;
}

// The text between 'from' and the next 'sep' (or the end), and the position
// after that separator (or past the end).
QByteArrayView fieldAt(QByteArrayView text, qsizetype &from, char sep)
{
    // Example: for "a\tb", the first call gives "a" with from = 2 and the second gives "b" with
    // from = 4. The third call finds from past the size (3) and returns an empty view.
    if (from > text.size())
        return {};
    qsizetype end = text.indexOf(sep, from);
    if (end < 0)
        end = text.size();
    const QByteArrayView field = text.sliced(from, end - from);
    from = end + 1;
    return field;
}

// Skips 'count' separators; false when the text has fewer.
bool skipFields(QByteArrayView text, qsizetype &from, char sep, int count)
{
    // Each step moves from just past one more separator. On failure, from keeps the position
    // reached so far.
    for (int i = 0; i < count; ++i) {
        const qsizetype at = text.indexOf(sep, from);
        if (at < 0)
            return false;
        from = at + 1;
    }
    return true;
}

// A valid address and port of a list line (the host trimmed).
struct AddressFields
{
    QByteArrayView host;
    int port = 0;
};

// nullopt when the trimmed host fails isHost or the port text does not give a port. Callers then
// record the line as bad.
std::optional<AddressFields> addressFields(QByteArrayView host, QByteArrayView portText)
{
    const QByteArrayView address = ListText::trimmed(host);
    const auto port = ListText::toPort(portText);
    if (!ListText::isHost(address) || !port)
        return std::nullopt;
    return AddressFields{address, *port};
}

// A view cut as a record field of that type keeps it.
template <typename Field> QByteArrayView cutTo(QByteArrayView bytes)
{
    // A view longer than Field::capacity is cut to its first capacity bytes; a shorter view is
    // returned whole.
    return bytes.first(std::min<qsizetype>(bytes.size(), Field::capacity));
}

// Line breaks are few among the bytes: jumping from one to the next costs
// far less than looking at every byte.
qsizetype countOf(QByteArrayView bytes, char c)
{
    qsizetype count = 0;
    const char *at = bytes.data();
    const char *const end = at + bytes.size();
    while (at < end) {
        const void *found = std::memchr(at, c, size_t(end - at));
        if (!found)
            break;
        ++count;
        at = static_cast<const char *>(found) + 1;
    }
    return count;
}

// Lines of a file for the detection log line; a quick pass that leaves the
// device where it was. Sequential devices cannot be read twice: 0.
qsizetype countLines(QIODevice &device)
{
    // A sequential device cannot be rewound after counting, so the count is skipped and 0 is
    // reported.
    if (device.isSequential())
        return 0;
    const qint64 start = device.pos();
    qsizetype lf = 0;
    qsizetype cr = 0;
    char last = '\n';
    // One buffer for the whole pass, sized to the file when that is small.
    QByteArray chunk(qsizetype(std::clamp<qint64>(device.size() - start, 1, 256 * 1024)), Qt::Uninitialized);
    qint64 got = 0;
    while ((got = device.read(chunk.data(), chunk.size())) > 0) {
        const QByteArrayView view(chunk.constData(), got);
        lf += countOf(view, '\n');
        cr += countOf(view, '\r');
        // last starts as '\n', so an empty device counts as zero lines.
        last = view.back();
    }
    // Rewinding lets the line reader start where the caller left the device.
    device.seek(start);
    // LF is counted when present, so CRLF files are not counted twice; files with CR alone fall
    // back to CR. Example: "a\nb" gives 1 + 1 = 2 lines, and "a\nb\n" gives 1.
    const qsizetype breaks = lf > 0 ? lf : cr;
    return breaks + ((last == '\n' || last == '\r') ? 0 : 1);
}

} // namespace

// One import: counters, batching and logging shared by the three sources.
class ListImporter::Run
{
public:
    Run(const Options &options, qint64 total, qsizetype lineCount)
        : m_options(options), m_total(total), m_lineCount(lineCount)
    {
    }

    ImportResult result;

    void process(const QByteArray &line, qsizetype lineNumber, bool overlong)
    {
        ++result.lines;
        // Editors on other systems mark UTF-8 text with a byte-order mark;
        // left in place it would hide the format and the first server.
        const bool marked = result.lines == 1 && line.startsWith(kUtf8Mark);
        // The mark is looked for only on the first line.
        const QByteArray text = marked ? line.sliced(3) : line;
        if (result.lines == 1) {
            start(text);
            // Space is reserved only when the servers go into result.entries. The reservation is
            // capped at a million entries, and TCP data is a single line, so it gets none.
            if (!m_options.batch && !m_options.addresses && result.format != ImportFormat::TcpConnectionData)
                result.entries.reserve(size_t(std::min<qsizetype>(m_lineCount, 1'000'000)));
        }
        // When the first line is not recognised, no line is parsed; both import loops stop after
        // that first line.
        if (result.format == ImportFormat::Unrecognised)
            return;
        if (overlong) {
            // An overlong line is not parsed; only its first 200 bytes are kept as the bad line's
            // text.
            bad(lineNumber, text.left(200));
            return;
        }
        parse(text, lineNumber);
    }

    void progress(qint64 position)
    {
        // importDevice may be given -1 as total; in that case no position is reported.
        if (m_options.progress && m_total > 0)
            m_options.progress(position, m_total);
    }

    bool cancelled() const { return m_options.cancelled && m_options.cancelled(); }

    void finish()
    {
        // This hands over the last, partly filled batch.
        if (!m_batch.empty() && m_options.batch)
            m_options.batch(std::move(m_batch));
        m_batch.clear();
        if (result.badLineCount > 0)
            debugLog(LevelAlert, QStringLiteral("Import skipped %1 invalid lines, first at line %2")
                                     .arg(result.badLineCount)
                                     .arg(result.badLines.first().line));
        // Queries are requested only for a recognised, non-native format, when autoQuery is set
        // and at least one server was imported.
        result.sendQueries = result.format != ImportFormat::Vantix4 &&
                             result.format != ImportFormat::Unrecognised && m_options.autoQuery &&
                             result.imported > 0;
        if (m_options.progress)
            m_options.progress(0, -1);
    }

private:
    void start(const QByteArray &first)
    {
        result.format = detect(first);
        if (result.format == ImportFormat::Unrecognised) {
            debugLog(LevelMilestone, QStringLiteral("File is of unrecognised file format, can not import"));
            return;
        }
        // TCP connection data holds every entry on its first line, so its size is reported in
        // bytes.
        const QString size = result.format == ImportFormat::TcpConnectionData
                                 ? QString::number(first.size()) + QStringLiteral(" bytes")
                                 : QString::number(m_lineCount) + QStringLiteral(" lines");
        debugLog(LevelVerbose, QStringLiteral("File type detected as : ") + formatName(result.format) +
                                   QStringLiteral(" ... parsing ") + size);
    }

    // Destinations in order of precedence: the addresses callback, then batches, then
    // result.entries. The views handed to addresses point into entry, which lives only for this
    // call.
    void add(ListFileEntry &&entry)
    {
        ++result.imported;
        if (m_options.addresses) {
            m_options.addresses(
                ListAddress{entry.server.ip.view(), entry.server.port, entry.server.gametype.view()});
            return;
        }
        if (!m_options.batch) {
            result.entries.push_back(std::move(entry));
            return;
        }
        m_batch.push_back(std::move(entry));
        // A batchSize of 1 or less hands over every entry alone.
        if (qsizetype(m_batch.size()) >= m_options.batchSize) {
            m_options.batch(std::move(m_batch));
            m_batch.clear();
        }
    }

    // A server of the address formats: a placeholder record with the game
    // code, or only the address when that is all the caller takes.
    void addAddress(const AddressFields &fields, QByteArrayView gametype)
    {
        if (!m_options.addresses) {
            ListFileEntry entry;
            entry.category = CategoryNotQueried;
            entry.server = Tserverdata::filePlaceholder(fields.host.toByteArray(), fields.port, fields.port);
            entry.server.gametype = gametype;
            add(std::move(entry));
            return;
        }
        // add is bypassed here, so the count is kept here. The views are cut to the record field
        // widths, so the caller sees what a record would hold.
        ++result.imported;
        m_options.addresses(ListAddress{cutTo<decltype(Tserverdata::ip)>(fields.host), fields.port,
                                        cutTo<decltype(Tserverdata::gametype)>(gametype)});
    }

    void bad(qsizetype lineNumber, const QByteArray &text)
    {
        ++result.badLineCount;
        // badLineCount counts every bad line; only the first kMaxBadLinesKept are stored.
        if (result.badLines.size() < kMaxBadLinesKept)
            result.badLines.append({lineNumber, text});
        if (debugMode())
            debugLog(LevelAlert, QStringLiteral("INVALID ENTRY skipped : ") + QString::fromLatin1(text));
    }

    void parse(const QByteArray &line, qsizetype lineNumber)
    {
        // The trimmed text is used for the empty and length checks and for cutting fields; the
        // native parser gets the line untrimmed.
        const QByteArrayView text = ListText::trimmed(line);
        std::optional<ListFileEntry> entry;
        std::optional<AddressFields> address;
        QByteArrayView gametype;
        QByteArray resolved; // a looked-up host the address points into
        qsizetype pos = 0;
        switch (result.format) {
        case ImportFormat::Unrecognised:
            return;
        case ImportFormat::Vantix4:
            if (text.isEmpty())
                return;
            entry = NativeListFormat::parseLine(line);
            break;
        case ImportFormat::TcpConnectionData:
            // Only the first line is parsed; later lines are neither imported nor counted as bad.
            if (lineNumber == 1)
                parseTcpData(line);
            return;
        case ImportFormat::Ut2003Web: {
            if (text.isEmpty())
                return;
            const QByteArrayView host = fieldAt(text, pos, '\t');
            if (skipFields(text, pos, '\t', 1))
                address = addressFields(host, fieldAt(text, pos, '\t'));
            gametype = "UT2";
            break;
        }
        case ImportFormat::AgsmWeb:
            // Lines of seven bytes or fewer are dropped without counting as bad; the same holds in
            // the two formats below.
            if (text.size() <= 7)
                return;
            if (skipFields(text, pos, '\t', 1)) {
                const QByteArrayView host = fieldAt(text, pos, '\t');
                address = addressFields(host, fieldAt(text, pos, '\t'));
            }
            break;
        case ImportFormat::GamespyDelimited:
            if (text.size() <= 7)
                return;
            // Two fields are skipped, then host and port are the third and fourth fields.
            if (skipFields(text, pos, '|', 2)) {
                const QByteArrayView host = fieldAt(text, pos, '|');
                address = addressFields(host, fieldAt(text, pos, '|'));
            }
            break;
        case ImportFormat::Vantix3: {
            if (text.size() <= 16)
                return;
            const QByteArrayView host = fieldAt(text, pos, ':');
            if (pos <= text.size())
                address = addressFields(host, fieldAt(text, pos, ','));
            break;
        }
        case ImportFormat::CrlfDelimited:
            if (text.size() <= 7)
                return;
            address = crlfAddress(text, &resolved);
            break;
        }
        // A line that yields neither an entry nor an address, including one with missing fields,
        // is recorded as bad.
        if (entry)
            add(std::move(*entry));
        else if (address)
            addAddress(*address, gametype);
        else
            bad(lineNumber, line);
    }

    std::optional<AddressFields> crlfAddress(QByteArrayView text, QByteArray *resolved)
    {
        const qsizetype colon = text.indexOf(':');
        if (colon < 0)
            return std::nullopt;
        QByteArrayView host = ListText::trimmed(text.first(colon));
        // A dotted IPv4 address is at most 15 characters, so only longer hosts are resolved. When
        // there is no resolver or the lookup fails, the result is empty, addressFields rejects it,
        // and the line is bad. The buffer lives in parse so host stays valid until addAddress.
        if (host.size() > 15) {
            // Long names are looked up; short ones are queried as given.
            *resolved = m_options.resolve ? m_options.resolve(host.toByteArray()) : QByteArray();
            host = *resolved;
        }
        return addressFields(host, text.sliced(colon + 1));
    }

    void parseTcpData(QByteArrayView line)
    {
        // "\ip\1.2.3.4:27960\ip\5.6.7.8:27961\final\" - every entry on one line.
        qsizetype pos = 1;
        qsizetype count = 0;
        while (line.size() - pos > 10) {
            pos += 3; // "ip\"
            const qsizetype colon = line.indexOf(':', pos);
            if (colon < 0) {
                debugLog(LevelAlert, QStringLiteral("File is invalid - terminating import"));
                // A missing colon ends the whole line's parse, keeping up to 200 bytes from the
                // current position as one bad line.
                bad(1, line.sliced(pos).first(std::min<qsizetype>(200, line.size() - pos)).toByteArray());
                return;
            }
            const QByteArrayView address = line.sliced(pos, colon - pos);
            qsizetype end = line.indexOf('\\', colon + 1);
            if (end < 0)
                end = line.size();
            if (const auto fields = addressFields(address, line.sliced(colon + 1, end - colon - 1))) {
                addAddress(*fields, m_options.masterHint);
            } else {
                bad(1, line.sliced(pos, end - pos).toByteArray());
            }
            pos = end + 1;
            // Every 40 entries, progress is reported as the byte position within this one line.
            if (++count % 40 == 0)
                progress(pos);
        }
    }

    // This refers to the importer's options; a Run exists only inside a single import call.
    const Options &m_options;
    qint64 m_total;
    qsizetype m_lineCount;
    std::vector<ListFileEntry> m_batch;
};

ListImporter::ListImporter() = default;

ListImporter::ListImporter(Options options) : m_options(std::move(options)) {}

ImportFormat ListImporter::detect(QByteArrayView firstLine)
{
    if (NativeListFormat::recognises(firstLine))
        return ImportFormat::Vantix4;
    if (firstLine.startsWith("\\ip\\"))
        return ImportFormat::TcpConnectionData;
    const Counts c = countSeparators(firstLine);
    if (c.tabs == 2)
        return ImportFormat::Ut2003Web;
    if (c.tabs == 4 && c.commas == 0)
        return ImportFormat::AgsmWeb;
    if (c.pipes == 5)
        return ImportFormat::GamespyDelimited;
    if (c.tabs == 0 && c.commas == 7)
        return ImportFormat::Vantix3;
    if (c.tabs == 0 && c.commas == 0)
        return ImportFormat::CrlfDelimited;
    return ImportFormat::Unrecognised;
}

QString ListImporter::formatName(ImportFormat format)
{
    switch (format) {
    case ImportFormat::Vantix4:
        return QStringLiteral("Vantix 4 Server List");
    case ImportFormat::TcpConnectionData:
        return QStringLiteral("TCP connection data [type-1]");
    case ImportFormat::Ut2003Web:
        return QStringLiteral("UT2003 web format");
    case ImportFormat::AgsmWeb:
        return QStringLiteral("AGSM web based list");
    case ImportFormat::GamespyDelimited:
        return QStringLiteral("Gamespy | delimited list");
    case ImportFormat::Vantix3:
        return QStringLiteral("Vantix 3.x server list");
    case ImportFormat::CrlfDelimited:
        return QStringLiteral("CRLF delimited list");
    case ImportFormat::Unrecognised:
        break;
    }
    return QStringLiteral("unrecognised");
}

QByteArray ListImporter::resolveHostName(const QByteArray &host)
{
    const std::optional<quint32> address = HostAddresses::lookupIpv4(host);
    // An unresolved host gives an empty result, which the CRLF path rejects as a bad line.
    return address ? Ipv4Text::format(*address).bytes() : QByteArray();
}

QString ListImporter::problemText(const QString &path, const ImportResult &result)
{
    const QString servers =
        QString::number(result.imported) +
        (result.imported == 1 ? QStringLiteral(" server was") : QStringLiteral(" servers were"));
    // Only the first matching case is told: a missing file, then a read error, then an unknown
    // format, then skipped lines.
    if (result.fileMissing)
        return QStringLiteral("The file %1 does not exist. Nothing was imported.").arg(path);
    if (!result.error.isEmpty())
        return QStringLiteral("The file %1 could not be read (%2). %3 imported before that.")
            .arg(path, result.error, servers);
    if (result.format == ImportFormat::Unrecognised)
        return QStringLiteral("The file %1 is not a server list in any format this program reads. "
                              "Nothing was imported.")
            .arg(path);
    if (result.badLineCount == 0 || result.badLines.isEmpty())
        return {};
    // The offending text as it can be shown: binary bytes become "?".
    QString shown;
    // Up to the first 60 bytes are shown; each byte outside printable ASCII becomes "?".
    for (const char c : result.badLines.first().text.left(60))
        shown += (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F)
                     ? QChar::fromLatin1(c)
                     : QChar(u'?');
    const QString lines = result.badLineCount == 1
                              ? QStringLiteral("1 line")
                              : QString::number(result.badLineCount) + QStringLiteral(" lines");
    return QStringLiteral("%1 imported from %2 (%3). %4 could not be read and %5 skipped; the first is "
                          "line %6: %7")
        // One pass: a "%" in the file name must not take a later place.
        .arg(servers, path, formatName(result.format), lines,
             result.badLineCount == 1 ? QStringLiteral("was") : QStringLiteral("were"),
             QString::number(result.badLines.first().line), shown);
}

ImportResult ListImporter::importDevice(QIODevice &device, qint64 total)
{
    // Lines are counted before the reader starts, since countLines puts the device back where it
    // found it.
    Run run(m_options, total, countLines(device));
    LineReader reader(device);
    QByteArray line;
    while (reader.next(line)) {
        run.process(line, reader.lineNumber(), reader.overlong());
        if (run.result.lines == 1 && run.result.format == ImportFormat::Unrecognised)
            break;
        // Every 256 lines, progress is reported in bytes and cancellation is polled. Cancelling
        // keeps the servers already read.
        if (reader.lineNumber() % 256 == 0) {
            run.progress(reader.bytesConsumed());
            if (run.cancelled())
                break;
        }
    }
    // After a read error, finish still runs, so the servers read before the error are kept and
    // handed over.
    if (reader.readError()) {
        run.result.error = device.errorString();
        debugLog(LevelAlert, QStringLiteral("File is invalid - terminating import"));
        reportError(kErrorImportFailed, run.result.error);
    }
    run.finish();
    return std::move(run.result);
}

ImportResult ListImporter::importLines(const QList<QByteArray> &lines)
{
    // Lines stand in for bytes here, so progress is measured in lines.
    Run run(m_options, lines.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // Held lines come from a socket; a stray line break inside one would
        // only hide the entries behind it.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        run.process(line, i + 1, false);
        if (run.result.lines == 1 && run.result.format == ImportFormat::Unrecognised)
            break;
        if ((i + 1) % 256 == 0) {
            run.progress(i + 1);
            if (run.cancelled())
                break;
        }
    }
    run.finish();
    return std::move(run.result);
}

ImportResult ListImporter::importFile(const QString &path)
{
    debugLog(LevelMilestone, QStringLiteral("Attempting to import list ") + path);
    ImportResult result;
    QFile file(path);
    // A missing file sets fileMissing and leaves error empty, so problemText reports it as
    // missing.
    if (!QFileInfo::exists(path)) {
        debugLog(LevelAlert,
                 QStringLiteral("Importlist - the file ") + path + QStringLiteral(" does not exist!"));
        result.fileMissing = true;
    } else if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        // A path that exists but is not a regular file gets "not a file" instead of the QFile
        // error text.
        result.error = QFileInfo(path).isFile() ? file.errorString() : QStringLiteral("not a file");
        debugLog(LevelAlert, QStringLiteral("File is invalid - terminating import"));
        reportError(kErrorImportFailed, path + QStringLiteral(": ") + result.error);
    } else {
        result = importDevice(file, file.size());
    }
    debugLog(LevelVerbose, QStringLiteral("Import list finished."));
    return result;
}

} // namespace vantix
