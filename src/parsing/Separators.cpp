// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/Separators.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantix {

Separators::Separators(QByteArrayView text, char separator) : m_text(text)
{
    m_positions = m_stack.data();
    const char *data = text.data();
    const qsizetype size = text.size();
    qsizetype count = 0;
    qsizetype block = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: one compare gives a bit per matching byte, and
    // only the matches cost anything more. Room for a whole block of matches
    // is made before the block, so storing one needs no check.
    const __m128i wanted = _mm_set1_epi8(separator);
    const auto take = [&](const char *bytes, unsigned valid) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted))) & valid;
        if (mask == 0)
            return;
        if (m_capacity - count < 16) {
            m_count = count;
            grow();
        }
        qsizetype *out = m_positions;
        do {
            out[count++] = block + std::countr_zero(mask);
            mask &= mask - 1;
        } while (mask != 0);
    };
    for (; size - block >= 16; block += 16)
        take(data + block, 0xFFFFu);
    if (block < size) {
        // The tail goes through a copy so that nothing past the text is read;
        // matches in the padding are masked off.
        const qsizetype left = size - block;
        char tail[16] = {};
        std::memcpy(tail, data + block, size_t(left));
        take(tail, (1u << left) - 1);
    }
#else
    for (; block < size; ++block) {
        if (data[block] == separator) {
            if (count == m_capacity) {
                m_count = count;
                grow();
            }
            m_positions[count++] = block;
        }
    }
#endif
    m_count = count;
}

void Separators::grow()
{
    const qsizetype capacity = std::max<qsizetype>(m_capacity * 2, m_count + 16);
    auto bigger = std::make_unique<qsizetype[]>(size_t(capacity));
    std::copy_n(m_positions, m_count, bigger.get());
    m_heap = std::move(bigger);
    m_positions = m_heap.get();
    m_capacity = capacity;
}

} // namespace vantix
