// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/LineReader.h"

#include <algorithm>

namespace vantix {

namespace {

constexpr qint64 kChunk = 256 * 1024;

} // namespace

LineReader::LineReader(QIODevice &device, qsizetype maxLineLength)
    : m_device(device), m_maxLineLength(maxLineLength)
{
}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    m_buffer.resize(old + kChunk);
    const qint64 got = m_device.read(m_buffer.data() + old, kChunk);
    if (got <= 0) {
        m_buffer.resize(old);
        m_eof = true;
        m_readError = got < 0;
        return false;
    }
    m_buffer.resize(old + got);
    return true;
}

bool LineReader::next(QByteArray &line)
{
    line.clear();
    m_overlong = false;
    for (;;) {
        if (m_skipLf) {
            if (m_pos >= m_buffer.size() && !fill())
                return false;
            if (m_buffer[m_pos] == '\n') {
                ++m_pos;
                ++m_consumed;
            }
            m_skipLf = false;
        }
        qsizetype end = m_pos;
        while (end < m_buffer.size() && m_buffer[end] != '\n' && m_buffer[end] != '\r')
            ++end;
        const qsizetype take = end - m_pos;
        if (!m_overlong) {
            const qsizetype room = m_maxLineLength - line.size();
            line.append(m_buffer.constData() + m_pos, std::min(take, room));
            if (take > room)
                m_overlong = true;
        }
        m_consumed += take;
        m_pos = end;
        if (end < m_buffer.size()) {
            const char brk = m_buffer[end];
            ++m_pos;
            ++m_consumed;
            if (brk == '\r') {
                if (m_pos < m_buffer.size()) {
                    if (m_buffer[m_pos] == '\n') {
                        ++m_pos;
                        ++m_consumed;
                    }
                } else {
                    m_skipLf = true;
                }
            }
            ++m_lineNumber;
            return true;
        }
        // The chunk ended inside the line: keep what was taken, read on.
        m_buffer.clear();
        m_pos = 0;
        if (!fill()) {
            if (line.isEmpty() && take == 0 && !m_overlong)
                return false;
            ++m_lineNumber;
            return true;
        }
    }
}

} // namespace vantix
