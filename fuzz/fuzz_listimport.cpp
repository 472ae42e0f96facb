// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: any bytes imported as a server list file (format detection
// of the seven text formats and every line parser), as the lines a master
// client holds, and read as a binary address list.
#include "files/BinaryAddressList.h"
#include "files/ListImporter.h"
#include "files/ListText.h"
#include "files/NativeListFormat.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace {

// What was read must write back as a line that reads the same server.
void checkRoundTrip(const std::vector<vantix::ListFileEntry> &entries)
{
    for (const vantix::ListFileEntry &entry : entries) {
        const QByteArray line = vantix::NativeListFormat::formatLine(entry.category, entry.server);
        const auto back = vantix::NativeListFormat::parseLine(line);
        if (!back || back->category != entry.category || back->server.ip != entry.server.ip ||
            back->server.port != entry.server.port ||
            back->server.hostname.bytes() != vantix::ListText::lineSafe(entry.server.hostname.bytes()))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    vantix::ListImporter::Options options;
    options.resolve = [](const QByteArray &host) { return host.left(15); };
    options.masterHint = "Q3";

    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    const vantix::ImportResult fromFile = vantix::ListImporter(options).importDevice(device, bytes.size());
    checkRoundTrip(fromFile.entries);
    if (fromFile.imported != qsizetype(fromFile.entries.size()) ||
        fromFile.badLines.size() > fromFile.badLineCount)
        __builtin_trap();
    // The first bad line reported is the first one met.
    for (qsizetype i = 1; i < fromFile.badLines.size(); ++i)
        if (fromFile.badLines[i].line < fromFile.badLines[i - 1].line)
            __builtin_trap();

    // The message names the first bad line with its bytes made printable.
    const QString message = vantix::ListImporter::problemText(QStringLiteral("list.txt"), fromFile);
    if (!fromFile.badLines.isEmpty() && fromFile.format != vantix::ImportFormat::Unrecognised &&
        !message.contains(QStringLiteral("line %1: ").arg(fromFile.badLines.first().line)))
        __builtin_trap();

    const vantix::ImportResult held = vantix::ListImporter(options).importLines(bytes.split('\n'));
    checkRoundTrip(held.entries);

    for (const vantix::ListFileEntry &entry : vantix::BinaryAddressList::parse(bytes))
        if (entry.server.port <= 0 || entry.server.port > 65535 || entry.server.ip.isEmpty())
            __builtin_trap();
    return 0;
}
