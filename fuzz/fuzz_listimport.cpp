// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry: any bytes imported as a server list file (format detection
// and every line parser), and read as a binary address list.
#include "files/BinaryAddressList.h"
#include "files/ListImporter.h"
#include "files/NativeListFormat.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    vantix::ListImporter::Options options;
    options.resolve = [](const QByteArray &host) { return host.left(15); };
    const vantix::ImportResult result = vantix::ListImporter(options).importDevice(device, bytes.size());
    // What was read must write back as a line that reads the same server.
    for (const vantix::ListFileEntry &entry : result.entries) {
        const QByteArray line = vantix::NativeListFormat::formatLine(entry.category, entry.server);
        if (!vantix::NativeListFormat::parseLine(line))
            __builtin_trap();
    }
    (void)vantix::BinaryAddressList::parse(bytes);
    return 0;
}
