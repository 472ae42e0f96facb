// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace vantix {

// An 8-bit text of fixed capacity. Record fields keep the widths that stored
// files, filters and the list rely on: longer input is cut, never rejected.
// Bytes are kept as received (Windows-1252 in practice); toString() decodes
// them as Latin-1, which is how the list and the filters see them.
template <int N>
class ShortString
{
public:
    static constexpr int capacity = N;

    ShortString() = default;
    ShortString(const char *text) { assign(QByteArray(text)); }
    ShortString(const QByteArray &bytes) { assign(bytes); }
    ShortString(std::string_view bytes) { assign(QByteArray(bytes.data(), qsizetype(bytes.size()))); }

    ShortString &operator=(const QByteArray &bytes)
    {
        assign(bytes);
        return *this;
    }
    ShortString &operator=(const char *text)
    {
        assign(QByteArray(text));
        return *this;
    }

    // Latin-1 in both directions, so any byte survives a round trip.
    static ShortString fromString(const QString &text) { return ShortString(text.toLatin1()); }
    QString toString() const { return QString::fromLatin1(m_bytes); }

    const QByteArray &bytes() const { return m_bytes; }
    const char *data() const { return m_bytes.constData(); }
    int size() const { return int(m_bytes.size()); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    void clear() { m_bytes.clear(); }

    friend bool operator==(const ShortString &a, const ShortString &b) { return a.m_bytes == b.m_bytes; }
    friend bool operator==(const ShortString &a, const char *b) { return a.m_bytes == b; }

private:
    void assign(const QByteArray &bytes) { m_bytes = bytes.size() > N ? bytes.left(N) : bytes; }

    QByteArray m_bytes;
};

} // namespace vantix
