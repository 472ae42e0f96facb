// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QIODevice>

namespace vantix {

// Reads a device line by line in fixed chunks, so a file of any size is read
// with bounded memory. Lines end at CR LF, LF or a lone CR; a final line
// break adds no empty line. A line longer than the limit is returned cut to
// the limit with overlong() set, and the rest of it is skipped.
class LineReader
{
public:
    explicit LineReader(QIODevice &device, qsizetype maxLineLength = 16 * 1024 * 1024);

    // The next line, or false at the end of the data or on a read error.
    bool next(QByteArray &line);

    bool overlong() const { return m_overlong; }
    bool readError() const { return m_readError; }
    qint64 bytesConsumed() const { return m_consumed; }
    qsizetype lineNumber() const { return m_lineNumber; }

private:
    bool fill();

    QIODevice &m_device;
    qsizetype m_maxLineLength;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    qsizetype m_lineNumber = 0;
    bool m_eof = false;
    bool m_overlong = false;
    bool m_readError = false;
    bool m_skipLf = false; // a CR ended the last chunk's line; drop a leading LF
};

} // namespace vantix
