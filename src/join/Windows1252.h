// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vantix {

// The data files we share with the Windows world (game lists, server lists)
// are Windows-1252 bytes. Qt's own codecs do not cover that code page without
// ICU, and the mapping is a fixed table, so it lives here.
class Windows1252
{
public:
    // Every byte maps to a character; the five bytes the code page leaves
    // undefined (81 8D 8F 90 9D) map to the C1 control of the same value, so
    // decoding then encoding gives the original bytes back.
    static QString decode(QByteArrayView bytes);
    // Characters outside the code page become '?'.
    static QByteArray encode(QStringView text);
};

} // namespace vantix
