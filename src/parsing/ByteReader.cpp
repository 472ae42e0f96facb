// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ByteReader.h"

#include "parsing/ParseSupport.h"

#include <cstring>

namespace vantix {

// ahead may be negative; any position outside the data gives 0, and the read position does not
// move.
quint8 ByteReader::peek(qsizetype ahead) const
{
    const qsizetype at = m_pos + ahead;
    return at >= 0 && at < m_data.size() ? quint8(m_data[at]) : 0;
}

quint32 ByteReader::u32()
{
    const QByteArrayView b = bytes(4);
    if (b.isEmpty())
        return 0;
    quint32 v = 0;
    // Counting down from the highest byte builds a little-endian value, so bytes 01 02 03 04 give
    // 0x04030201. A short read has already set overrun in bytes() and returned an empty view.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(b[i]);
    return v;
}

quint64 ByteReader::u64()
{
    const QByteArrayView b = bytes(8);
    if (b.isEmpty())
        return 0;
    quint64 v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | quint8(b[i]);
    return v;
}

float ByteReader::f32()
{
    const quint32 bits = u32();
    float v;
    // memcpy reinterprets the four bytes as a float without any numeric conversion.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

QByteArrayView ByteReader::until(QByteArrayView delimiter)
{
    bool found = false;
    const QByteArrayView out = untilOrRest(delimiter, &found);
    if (!found)
        m_overrun = true;
    return out;
}

QByteArrayView ByteReader::untilOrRest(QByteArrayView delimiter, bool *found)
{
    const QByteArrayView tail = m_data.sliced(m_pos);
    // An empty delimiter counts as not found, so the call returns the rest and reports found as
    // false.
    const qsizetype at = delimiter.isEmpty() ? -1 : tail.indexOf(delimiter);
    if (found)
        *found = at >= 0;
    if (at < 0)
        return rest();
    // The delimiter is consumed but left out of the returned view.
    m_pos += at + delimiter.size();
    return tail.first(at);
}

} // namespace vantix
