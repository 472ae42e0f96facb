// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <cstring>

namespace vantix {

// Reads a reply front to back without ever leaving it. A read that needs more
// bytes than are left returns zero/empty, consumes the rest and sets a sticky
// overrun flag; the parser checks overrun() once where a truncated reply must
// fail. Multi-byte numbers are little-endian. Views returned point into the
// data given to the constructor, which must outlive them.
class ByteReader
{
public:
    explicit ByteReader(QByteArrayView data) : m_data(data) {}
    // A reader over a temporary would read freed bytes.
    explicit ByteReader(QByteArray &&) = delete;

    bool overrun() const { return m_overrun; }
    bool atEnd() const { return m_pos >= m_data.size(); }
    qsizetype pos() const { return m_pos; }
    qsizetype remaining() const { return m_data.size() - m_pos; }

    // Next byte without consuming it (0 past the end; does not flag overrun).
    quint8 peek(qsizetype ahead = 0) const;
    bool startsWith(QByteArrayView prefix) const { return m_data.sliced(m_pos).startsWith(prefix); }

    quint8 u8()
    {
        if (m_pos >= m_data.size()) {
            m_overrun = true;
            return 0;
        }
        return quint8(m_data[m_pos++]);
    }
    quint16 u16()
    {
        if (remaining() < 2) {
            m_overrun = true;
            m_pos = m_data.size();
            return 0;
        }
        const quint16 v = quint16(quint8(m_data[m_pos]) | (quint8(m_data[m_pos + 1]) << 8));
        m_pos += 2;
        return v;
    }
    qint16 i16() { return qint16(u16()); }
    quint32 u32();
    qint32 i32() { return qint32(u32()); }
    quint64 u64();
    float f32();

    QByteArrayView bytes(qsizetype count)
    {
        if (count < 0 || count > remaining()) {
            m_overrun = true;
            m_pos = m_data.size();
            return {};
        }
        const QByteArrayView out = m_data.sliced(m_pos, count);
        m_pos += count;
        return out;
    }
    void skip(qsizetype count) { bytes(count); }
    QByteArrayView rest()
    {
        const QByteArrayView out = m_data.sliced(m_pos);
        m_pos = m_data.size();
        return out;
    }

    // Text up to a zero byte, which is consumed. A missing terminator flags
    // overrun and yields the rest.
    QByteArrayView cstring() { return until('\0'); }
    // Text up to a delimiter, which is consumed. A missing delimiter flags
    // overrun and yields the rest.
    QByteArrayView until(char delimiter)
    {
        bool found = false;
        const QByteArrayView out = untilOrRest(delimiter, &found);
        if (!found)
            m_overrun = true;
        return out;
    }
    QByteArrayView until(QByteArrayView delimiter);
    // Text up to a delimiter (consumed) or, without one, the rest; never flags
    // overrun. found tells which happened.
    QByteArrayView untilOrRest(char delimiter, bool *found = nullptr)
    {
        const char *begin = m_data.data() + m_pos;
        const qsizetype left = remaining();
        const void *at = left > 0 ? std::memchr(begin, delimiter, size_t(left)) : nullptr;
        if (found)
            *found = at != nullptr;
        if (!at)
            return rest();
        const qsizetype length = static_cast<const char *>(at) - begin;
        m_pos += length + 1;
        return QByteArrayView(begin, length);
    }
    QByteArrayView untilOrRest(QByteArrayView delimiter, bool *found = nullptr);
    // A length byte followed by that many bytes.
    QByteArrayView pascal() { return bytes(u8()); }

private:
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    bool m_overrun = false;
};

} // namespace vantix
