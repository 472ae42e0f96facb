// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace vantix {

// Reads a reply front to back without ever leaving it. A read that needs more
// bytes than are left returns zero/empty, consumes the rest and sets a sticky
// overrun flag; the parser checks overrun() once where a truncated reply must
// fail. Multi-byte numbers are little-endian. Views returned point into the
// data given to the constructor, which must outlive them.
class ByteReader
{
public:
    explicit ByteReader(QByteArrayView data)
        : m_data(data)
    {
    }

    bool overrun() const { return m_overrun; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }

    // Next byte without consuming it (0 past the end; does not flag overrun).
    quint8 peek(qsizetype ahead = 0) const;
    bool startsWith(QByteArrayView prefix) const { return m_data.sliced(m_pos).startsWith(prefix); }

    quint8 u8();
    quint16 u16();
    qint16 i16() { return qint16(u16()); }
    quint32 u32();
    qint32 i32() { return qint32(u32()); }
    quint64 u64();
    float f32();

    QByteArrayView bytes(qsizetype count);
    void skip(qsizetype count) { bytes(count); }
    QByteArrayView rest();

    // Text up to a zero byte, which is consumed. A missing terminator flags
    // overrun and yields the rest.
    QByteArrayView cstring() { return until('\0'); }
    // Text up to a delimiter, which is consumed. A missing delimiter flags
    // overrun and yields the rest.
    QByteArrayView until(char delimiter);
    QByteArrayView until(QByteArrayView delimiter);
    // Text up to a delimiter (consumed) or, without one, the rest; never flags
    // overrun. found tells which happened.
    QByteArrayView untilOrRest(char delimiter, bool *found = nullptr);
    QByteArrayView untilOrRest(QByteArrayView delimiter, bool *found = nullptr);
    // A length byte followed by that many bytes.
    QByteArrayView pascal() { return bytes(u8()); }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_overrun = false;
};

} // namespace vantix
