// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/LineReader.h"

#include <algorithm>
#include <cstring>

namespace vantix {

namespace {

// Each fill() adds at most this much, so memory stays near one chunk plus the current line.
constexpr qint64 kChunk = 256 * 1024;

// Where the line from 'from' ends: its first CR or LF, or 'size'.
qsizetype lineEnd(const char *data, qsizetype from, qsizetype size)
{
    // LF is found first, and CR is then searched only before it. Example: in "ab\r\ncd", LF is at
    // 3, CR at 2, so the line ends at 2.
    const void *lf = std::memchr(data + from, '\n', size_t(size - from));
    const qsizetype end = lf ? static_cast<const char *>(lf) - data : size;
    const void *cr = std::memchr(data + from, '\r', size_t(end - from));
    return cr ? static_cast<const char *>(cr) - data : end;
}

} // namespace

LineReader::LineReader(QIODevice &device, qsizetype maxLineLength)
    : m_device(device), m_maxLineLength(maxLineLength)
{
}

// Drops the already-consumed prefix before appending. A read of 0 or less sets m_eof permanently,
// and a negative read also sets m_readError.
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
    // Emptied, not cleared: the line's storage serves the next one too.
    line.resize(0);
    // Reset on every call, so overlong() always describes the line just returned.
    m_overlong = false;
    for (;;) {
        // fill() succeeding guarantees at least one byte at m_pos. If it fails here, the data
        // ended right after a CR.
        if (m_skipLf) {
            if (m_pos >= m_buffer.size() && !fill())
                return false;
            if (m_buffer.at(m_pos) == '\n') {
                ++m_pos;
                ++m_consumed;
            }
            m_skipLf = false;
        }
        const char *const data = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        const qsizetype end = lineEnd(data, m_pos, size);
        const qsizetype take = end - m_pos;
        // Once the limit is reached, the rest of the line is still counted in m_consumed and
        // skipped, but not copied.
        if (!m_overlong) {
            const qsizetype room = m_maxLineLength - line.size();
            const qsizetype kept = std::min(take, room);
            if (kept > 0) {
                const qsizetype at = line.size();
                line.resize(at + kept);
                std::memcpy(line.data() + at, data + m_pos, size_t(kept));
            }
            if (take > room)
                m_overlong = true;
        }
        m_consumed += take;
        m_pos = end;
        // A CR that is the last byte in the buffer cannot yet tell whether an LF follows, so
        // m_skipLf defers the check to the next call.
        if (end < size) {
            const char brk = data[end];
            ++m_pos;
            ++m_consumed;
            if (brk == '\r') {
                if (m_pos < size) {
                    if (data[m_pos] == '\n') {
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
            // Example: "a\n" returns "a", then this path returns false, so no empty last line
            // appears. "a" without a break still returns "a".
            if (line.isEmpty() && take == 0 && !m_overlong)
                return false;
            ++m_lineNumber;
            return true;
        }
    }
}

} // namespace vantix
