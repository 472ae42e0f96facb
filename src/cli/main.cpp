// SPDX-License-Identifier: GPL-3.0-or-later
// vantix4-query: the query engine of vantix4 without a window.
#include "cli/QueryOptions.h"
#include "cli/QueryRun.h"
#include "cli/QuerySetup.h"
#include "cli/ReplyDecoder.h"
#include "cli/ServerPrinter.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace vantix;

namespace {

constexpr int kExitAnswered = 0;
constexpr int kExitMissing = 1;
constexpr int kExitUsage = 2;

void writeOut(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// Output in large writes, never all of it in memory at once.
class OutputBuffer
{
public:
    void add(QByteArrayView piece)
    {
        m_bytes.append(piece);
        if (m_bytes.size() >= kChunk)
            flush();
    }
    void flush()
    {
        std::fwrite(m_bytes.constData(), 1, size_t(m_bytes.size()), stdout);
        std::fflush(stdout);
        m_bytes.clear();
    }

private:
    static constexpr qsizetype kChunk = 1 << 16;
    QByteArray m_bytes;
};

void complain(const QString &text)
{
    std::fprintf(stderr, "vantix4-query: %s\n", text.toLocal8Bit().constData());
}

#if defined(__SANITIZE_ADDRESS__)
#define VANTIX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define VANTIX_LEAK_CHECKED 1
#endif
#endif
#ifdef VANTIX_LEAK_CHECKED
constexpr bool kCheckedExit = true;
#else
constexpr bool kCheckedExit = false;
#endif

// The system takes back the memory, sockets and files of a finished run at
// once; tearing down every record, socket and Qt global first only makes a
// short run longer. A sanitizer build takes the long way so that its leak
// check still sees everything.
int finish(int status)
{
    if (kCheckedExit)
        return status;
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

int decode(const QueryOptions &options, const ServerPrinter &printer)
{
    ReplyDecoder::Outcome outcome = ReplyDecoder::decode(options.decodeFiles, options.game);
    for (const QString &problem : outcome.problems)
        complain(problem);
    if (!outcome.record)
        return kExitMissing;
    writeOut(printer.format({outcome.record.get()}));
    return outcome.problems.isEmpty() ? kExitAnswered : kExitMissing;
}

} // namespace

int main(int argc, char **argv)
{
    // Nothing here needs the GLib main loop, and Qt's own one costs less per
    // datagram; a user's explicit setting is kept.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantix4-query"));

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const ParsedOptions parsed = parseQueryOptions(arguments);
    if (!parsed.error.isEmpty()) {
        complain(parsed.error);
        std::fputs("Try 'vantix4-query --help'.\n", stderr);
        return kExitUsage;
    }
    const QueryOptions &options = parsed.options;
    if (options.help) {
        writeOut(queryUsageText().toUtf8());
        return kExitAnswered;
    }
    const bool terminalOut = isatty(STDOUT_FILENO) != 0;
    const ServerPrinter printer(options.style, options.color && terminalOut);

    QuerySetup setup;
    QString error;
    if (!options.filterFile.isEmpty() && !setup.loadFilter(options.filterFile, &error)) {
        complain(error);
        return kExitUsage;
    }
    if (!options.decodeFiles.isEmpty())
        return decode(options, printer);

    setup.loadSettingsAndGames();
    QueryRun::Settings runSettings = setup.runSettings();
    runSettings.progress = !options.quiet && isatty(STDERR_FILENO) != 0;

    QueryRun run(options, runSettings, &setup.games());
    if (!run.start(&error)) {
        complain(error);
        return kExitMissing;
    }
    // A host that does not resolve is named and makes the run incomplete;
    // the others are still queried.
    bool unresolved = false;
    const auto add = [&](QByteArrayView host, int port, QByteArrayView protocols) {
        if (run.addServer(host, port, protocols))
            return;
        complain(QStringLiteral("%1: host not found").arg(QString::fromLatin1(host)));
        unresolved = true;
    };
    for (const QueryAddress &a : options.addresses)
        add(a.host, a.port, options.game);

    if (!options.listFile.isEmpty()) {
        // Each server goes to the run as it is read: the run keeps its own
        // compact copy, and nothing is held twice.
        const bool listOnly = options.listOnly && !options.masterCode;
        QByteArray listed;
        const auto take = [&](QByteArrayView host, int port, QByteArrayView protocols) {
            if (listOnly) {
                listed += host;
                listed += ':';
                listed += QByteArray::number(port);
                listed += '\n';
                return;
            }
            add(host, port, options.game.isEmpty() ? protocols : QByteArrayView(options.game));
        };
        QStringList problems;
        if (!QuerySetup::readListFile(options.listFile, take, &problems, &error)) {
            complain(error);
            return kExitUsage;
        }
        for (const QString &p : problems)
            complain(p);
        if (listOnly) {
            writeOut(listed);
            return kExitAnswered;
        }
    }
    if (options.masterCode && !run.addMaster(options.master, *options.masterCode, options.masterQuery)) {
        complain(
            QStringLiteral("the master %1: host not found").arg(QString::fromLatin1(options.master.host)));
        return finish(kExitMissing);
    }

    const int status = run.exec();
    if (options.listOnly) {
        const std::string &lines = run.listedLines();
        writeOut(QByteArray::fromRawData(lines.data(), qsizetype(lines.size())));
        if (!run.masterComplete())
            complain(QStringLiteral("the master list %1:%2 did not end properly")
                         .arg(QString::fromLatin1(options.master.host))
                         .arg(options.master.port));
        return run.masterComplete() ? kExitAnswered : kExitMissing;
    }

    const bool filtered = !options.filterFile.isEmpty();
    const CollectingSink &results = run.results();
    OutputBuffer out;
    const ServerPrinter::Output output = [&out](QByteArrayView piece) { out.add(piece); };
    if (options.style == OutputStyle::Json) {
        printer.write(
            [&](const std::function<void(const Tserverdata &)> &visit) {
                results.forEachResult([&](const Tserverdata &record, bool passes) {
                    if (!filtered || passes)
                        visit(record);
                });
            },
            output);
    } else {
        printer.writeRows(
            [&](const std::function<void(const ServerRow &)> &visit) {
                results.forEachRow([&](const ServerRow &row, bool passes) {
                    if (!filtered || passes)
                        visit(row);
                });
            },
            output);
    }
    out.flush();
    return finish(unresolved && status == kExitAnswered ? kExitMissing : status);
}
