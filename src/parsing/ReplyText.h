// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vantix {

// Records keep reply texts as the bytes that came in; this is the one place
// that decides how a protocol's bytes read on screen.
class ReplyText
{
public:
    enum class Encoding {
        Latin1,       // old engines: Windows code page bytes
        Utf8,         // Steam-era Half-Life and Source
        QuakeCharset, // QuakeWorld: bit 7 marks coloured (red) letters
    };

    // By the record's gametype.
    static Encoding encodingFor(QByteArrayView gametype);
    // Text for display. UTF-8 that is not valid (or a name cut inside a
    // character by its field width) falls back to Latin-1 for what is left.
    static QString decode(const QByteArray &bytes, Encoding encoding);
    static QString display(const QByteArray &bytes, QByteArrayView gametype)
    {
        return decode(bytes, encodingFor(gametype));
    }
};

} // namespace vantix
