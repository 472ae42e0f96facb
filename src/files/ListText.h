// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

namespace vantix {

// Byte-level text helpers shared by the list-file readers and writers.
class ListText
{
public:
    // Strips every byte up to the space from both ends, as the list tools of
    // the Windows world trim.
    static QByteArrayView trimmed(QByteArrayView bytes);
    // Signed decimal after trimming; nothing for anything else or out of int range.
    static std::optional<int> toInt(QByteArrayView bytes);
    // A port number 1..65535.
    static std::optional<int> toPort(QByteArrayView bytes);
    // A host text that can be queried: not empty, at most 15 bytes (the
    // record's capacity), letters, digits, '.', '-' and '_' only.
    static bool isHost(QByteArrayView bytes);
    // A text field made safe for a line of the native list: the separator
    // byte FF becomes 'y' (its letter without the diaeresis) and line breaks
    // become blanks, so the line still splits into the same fields.
    static QByteArray lineSafe(const QByteArray &field);
};

} // namespace vantix
