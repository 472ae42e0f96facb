// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace vantix {

// An 8-bit text of fixed capacity. Record fields keep the widths that stored
// files, filters and the list rely on: longer input is cut, never rejected.
// Bytes are kept as received (Windows-1252 in practice); toString() decodes
// them as Latin-1, which is how the list and the filters see them.
//
// The bytes live inside the record, so building a record with its players
// and rules costs no allocation per field and a copy is one memcpy.
template <int N>
class ShortString
{
    static_assert(N > 0 && N < 256, "length is kept in one byte");

public:
    static constexpr int capacity = N;

    ShortString() = default;
    ShortString(const char *text) { assign(QByteArrayView(text)); }
    ShortString(const QByteArray &bytes) { assign(QByteArrayView(bytes)); }
    ShortString(QByteArrayView bytes) { assign(bytes); }
    ShortString(std::string_view bytes) { assign(QByteArrayView(bytes.data(), qsizetype(bytes.size()))); }

    ShortString &operator=(const QByteArray &bytes)
    {
        assign(QByteArrayView(bytes));
        return *this;
    }
    ShortString &operator=(QByteArrayView bytes)
    {
        assign(bytes);
        return *this;
    }
    ShortString &operator=(const char *text)
    {
        assign(QByteArrayView(text));
        return *this;
    }

    // Writes the text in place: fill(char *bytes) stores at most N bytes and
    // returns how many. Bytes made while they are stored (a lower-cased key)
    // then need no second copy.
    template <typename Fill> void fillInPlace(Fill &&fill)
    {
        const auto n = std::clamp<qsizetype>(qsizetype(fill(m_data.data())), 0, N);
        m_size = quint8(n);
    }

    // Latin-1 in both directions, so any byte survives a round trip.
    static ShortString fromString(const QString &text) { return ShortString(text.toLatin1()); }
    QString toString() const { return QString::fromLatin1(m_data.data(), m_size); }

    // A copy of the bytes; view() reads them in place without allocating.
    QByteArray bytes() const { return QByteArray(m_data.data(), m_size); }
    QByteArrayView view() const { return QByteArrayView(m_data.data(), m_size); }
    const char *data() const { return m_data.data(); }
    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    void clear() { m_size = 0; }

    friend bool operator==(const ShortString &a, const ShortString &b) { return a.view() == b.view(); }
    friend bool operator==(const ShortString &a, const char *b) { return a.view() == QByteArrayView(b); }
    friend bool operator==(const ShortString &a, QByteArrayView b) { return a.view() == b; }

private:
    void assign(QByteArrayView bytes)
    {
        const auto n = std::min<qsizetype>(bytes.size(), N);
        if (n > 0)
            std::memmove(m_data.data(), bytes.data(), size_t(n)); // the source may be this very text
        m_size = quint8(n);
    }

    std::array<char, N> m_data{};
    quint8 m_size = 0;
};

} // namespace vantix
