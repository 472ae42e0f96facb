// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/MasterList.h"

namespace vantix {

QByteArray MasterListEntry::ip() const
{
    QByteArray text;
    text.reserve(15);
    for (int shift = 24; shift >= 0; shift -= 8) {
        text.append(QByteArray::number((address >> shift) & 0xFF));
        // Shift 0 is the last octet, which gets no dot after it.
        if (shift)
            text.append('.');
    }
    return text;
}

QByteArray MasterListEntry::text() const
{
    return ip() + ':' + QByteArray::number(port);
}

} // namespace vantix
