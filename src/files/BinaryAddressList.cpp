// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/BinaryAddressList.h"

#include "services/DebugLog.h"

#include <QFile>

namespace vantix {

namespace {

// Compared byte for byte against the first five bytes of the data.
constexpr char kHeader[] = {0x7E, 0x41, 0x03, 0x00, 0x00};
constexpr qsizetype kHeaderSize = 5;
constexpr qsizetype kEntrySize = 6;
// A web list is a few thousand servers; this bounds what a bad file costs.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

} // namespace

std::vector<ListFileEntry> BinaryAddressList::parse(QByteArrayView bytes)
{
    std::vector<ListFileEntry> entries;
    if (bytes.size() < kHeaderSize || bytes.first(kHeaderSize) != QByteArrayView(kHeader, kHeaderSize))
        return entries;
    for (qsizetype pos = kHeaderSize; pos + kEntrySize <= bytes.size(); pos += kEntrySize) {
        const auto *e = reinterpret_cast<const unsigned char *>(bytes.data() + pos);
        const int port = e[4] | (e[5] << 8);
        if (e[0] == 0 || port == 0)
            break;
        if (e[1] == 0)
            continue;
        const QByteArray ip = QByteArray::number(e[0]) + '.' + QByteArray::number(e[1]) + '.' +
                              QByteArray::number(e[2]) + '.' + QByteArray::number(e[3]);
        entries.push_back({CategoryNotQueried, Tserverdata::filePlaceholder(ip, port, port)});
    }
    return entries;
}

// If the file cannot be opened, the result is empty, but both log lines are still written. Only
// the first 64 MiB are parsed.
std::vector<ListFileEntry> BinaryAddressList::importFile(const QString &path)
{
    debugLog(LevelMilestone, QStringLiteral("Attempting to import binary list ") + path);
    std::vector<ListFileEntry> entries;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        entries = parse(file.read(kMaxFileSize));
    debugLog(LevelVerbose, QStringLiteral("Import binary list finished."));
    return entries;
}

} // namespace vantix
