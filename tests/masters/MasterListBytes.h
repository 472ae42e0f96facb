// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

// Builders for master replies in the layouts masters send them.
namespace vantix::test {

inline QByteArray oob4()
{
    return QByteArray("\xFF\xFF\xFF\xFF", 4);
}

// Four address bytes and a port, big-endian unless asked otherwise.
inline QByteArray entry(quint32 address, quint16 port, bool littleEndianPort = false)
{
    QByteArray e;
    e.append(char(address >> 24))
        .append(char(address >> 16))
        .append(char(address >> 8))
        .append(char(address));
    if (littleEndianPort)
        e.append(char(port & 0xFF)).append(char(port >> 8));
    else
        e.append(char(port >> 8)).append(char(port & 0xFF));
    return e;
}

inline quint32 addr(int a, int b, int c, int d)
{
    return quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d);
}

// Server number i of a made-up list, never 0.0.0.0 and never port 0.
inline quint32 nthAddress(int i)
{
    return (10u << 24) + quint32(i) + 1;
}

inline QByteArray q3Reply(int first, int count, bool eot)
{
    QByteArray d = oob4() + "getserversResponse";
    for (int i = first; i < first + count; ++i)
        d += '\\' + entry(nthAddress(i), quint16(27960 + (i % 7)));
    if (eot)
        d += QByteArray("\\EOT\0\0\0", 7);
    return d;
}

inline QByteArray steamReply(int first, int count, bool terminator)
{
    QByteArray d = oob4() + "f\n";
    for (int i = first; i < first + count; ++i)
        d += entry(nthAddress(i), quint16(27015 + (i % 5)));
    if (terminator)
        d += QByteArray(6, '\0');
    return d;
}

inline QByteArray hlReply(const QByteArray &pageBytes, int first, int count, bool terminator)
{
    QByteArray d = oob4() + "d\n" + pageBytes;
    for (int i = first; i < first + count; ++i)
        d += entry(nthAddress(i), quint16(27015));
    if (terminator)
        d += QByteArray(6, '\0');
    return d;
}

} // namespace vantix::test
