// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace vantix {

// The engine's send queue. Queries join at its end or in its middle (at
// index size / 2, where a refresh puts them so that fresh servers and
// retries alternate) and leave from its front. A plain deque moved half of
// its entries for every query put in the middle, so that queueing a large
// list cost time in the square of its length (100,000 servers: billions of
// moves). Here the first size / 2 entries and the rest are kept apart, the
// middle is where they meet, and every operation takes constant time; the
// order is exactly the deque's.
template <typename T> class SendQueue
{
public:
    bool empty() const { return m_first.empty() && m_second.empty(); }
    std::size_t size() const { return m_first.size() + m_second.size(); }

    void pushBack(T value)
    {
        m_second.push_back(std::move(value));
        balance();
    }
    void insertMiddle(T value)
    {
        m_second.push_front(std::move(value));
        balance();
    }
    T &front() { return m_first.empty() ? m_second.front() : m_first.front(); }
    void popFront()
    {
        if (!m_first.empty())
            m_first.pop_front();
        else
            m_second.pop_front();
        balance();
    }
    void clear()
    {
        m_first.clear();
        m_second.clear();
    }
    template <typename F> void forEach(F &&visit) const
    {
        for (const T &value : m_first)
            visit(value);
        for (const T &value : m_second)
            visit(value);
    }

private:
    // m_first holds the first size() / 2 entries; each change moves at most
    // one entry across.
    void balance()
    {
        const std::size_t wanted = size() / 2;
        while (m_first.size() < wanted) {
            m_first.push_back(std::move(m_second.front()));
            m_second.pop_front();
        }
        while (m_first.size() > wanted) {
            m_second.push_front(std::move(m_first.back()));
            m_first.pop_back();
        }
    }

    std::deque<T> m_first;
    std::deque<T> m_second;
};

} // namespace vantix
