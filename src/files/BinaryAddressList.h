// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListFileEntry.h"

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace vantix {

// The binary address list a web master list answers with ("webtemp.bin"):
// the header 7E 41 03 00 00, then six bytes per server - four address octets
// and the port, little-endian. Its servers are Savage servers and are
// queried with "SV".
class BinaryAddressList
{
public:
    static constexpr const char *kQueryProtocol = "SV";

    // Entries up to the first one with address octet 0 or port 0, or to a
    // short tail; entries with a second octet of 0 are skipped. A wrong
    // header gives nothing.
    static std::vector<ListFileEntry> parse(QByteArrayView bytes);

    // Reads and parses a file, logging as the import does.
    static std::vector<ListFileEntry> importFile(const QString &path);
};

} // namespace vantix
