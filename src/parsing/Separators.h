// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <array>
#include <memory>

namespace vantix {

// Every position of one separator byte in a text, found in a single pass.
// Info strings and player lists are cut at these positions afterwards, and
// their number tells how many rules or players to make room for before the
// first is stored. A reply's separators fit on the stack; only texts with
// more of them than that allocate.
class Separators
{
public:
    Separators(QByteArrayView text, char separator);
    Separators(const Separators &) = delete;
    Separators &operator=(const Separators &) = delete;

    QByteArrayView text() const { return m_text; }
    qsizetype count() const { return m_count; }
    qsizetype at(qsizetype i) const { return m_positions[i]; }

    // The text between separators: piece i starts after separator i - 1 and
    // ends before separator i (or at the end of the text); there is always
    // one more piece than separators.
    QByteArrayView piece(qsizetype i) const
    {
        const qsizetype begin = i == 0 ? 0 : m_positions[i - 1] + 1;
        const qsizetype end = i < m_count ? m_positions[i] : m_text.size();
        return QByteArrayView(m_text.data() + begin, end - begin);
    }

    // "key<sep>value<sep>key<sep>value...", read as parse::forEachPair reads
    // it: the last value runs to the end of the text, a key with nothing
    // after it gets an empty value, and a separator closing the text starts
    // no pair. The callback returns false to stop early.
    qsizetype pairCount() const
    {
        const qsizetype pieces = m_count + 1;
        // An odd piece out is a key of its own unless it is the empty tail
        // after a closing separator (or the whole of an empty text).
        const bool loneTailKey = pieces % 2 == 1 && endOfLastSeparator() < m_text.size();
        return pieces / 2 + (loneTailKey ? 1 : 0);
    }
    template <typename F> void forEachPair(F &&pair) const
    {
        const char *data = m_text.data();
        const qsizetype size = m_text.size();
        const qsizetype *cut = m_positions;
        const qsizetype *const lastCut = m_positions + m_count;
        qsizetype begin = 0;
        // A separator closing the text starts no pair.
        while (begin < size) {
            qsizetype keyEnd = size;
            qsizetype valueBegin = size;
            qsizetype valueEnd = size;
            if (cut != lastCut) {
                keyEnd = *cut++;
                valueBegin = keyEnd + 1;
                if (cut != lastCut)
                    valueEnd = *cut++;
            }
            if (!pair(QByteArrayView(data + begin, keyEnd - begin),
                      QByteArrayView(data + valueBegin, valueEnd - valueBegin)))
                return;
            begin = valueEnd + 1;
        }
    }

private:
    qsizetype endOfLastSeparator() const { return m_count == 0 ? 0 : m_positions[m_count - 1] + 1; }
    // Room for at least sixteen more positions beyond m_count.
    void grow();

    static constexpr qsizetype kOnStack = 192;
    QByteArrayView m_text;
    qsizetype *m_positions = nullptr;
    qsizetype m_count = 0;
    qsizetype m_capacity = kOnStack;
    std::unique_ptr<qsizetype[]> m_heap;
    std::array<qsizetype, kOnStack> m_stack;
};

} // namespace vantix
