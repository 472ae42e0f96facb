// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsing/ReplyText.h"

#include <QStringDecoder>

namespace vantix {

namespace {

// Length without an incomplete UTF-8 sequence at the end (field widths cut
// bytes, not characters).
qsizetype completeUtf8Length(const QByteArray &bytes)
{
    // Walks back over at most three continuation bytes (10xxxxxx) to the byte that should lead
    // them. Then it compares how many the lead needs with how many follow it.
    qsizetype end = bytes.size();
    qsizetype lead = end - 1;
    int continuation = 0;
    while (lead >= 0 && continuation < 3 && (quint8(bytes[lead]) & 0xC0) == 0x80) {
        --lead;
        ++continuation;
    }
    // Empty input (lead -1) or text made only of continuation bytes is kept whole; the decoder
    // then errors, and the text falls back to Latin-1.
    if (lead < 0)
        return end;
    const quint8 first = quint8(bytes[lead]);
    int needed = 0;
    if ((first & 0xE0) == 0xC0)
        needed = 1;
    else if ((first & 0xF0) == 0xE0)
        needed = 2;
    else if ((first & 0xF8) == 0xF0)
        needed = 3;
    // With "ab" E2 82, one continuation byte follows E2, which needs two, so the length is 2. An
    // ASCII or invalid lead needs none, so nothing is cut.
    return needed > continuation ? lead : end;
}

QString quakeText(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Control bytes and DEL, after the colour bit is stripped, become spaces.
        const quint8 b = quint8(c) & 0x7F; // red letters are the plain ones
        out.append(b >= 0x20 && b < 0x7F ? QChar(b) : QChar(u' '));
    }
    return out;
}

} // namespace

ReplyText::Encoding ReplyText::encodingFor(QByteArrayView gametype)
{
    if (gametype == "Source" || gametype == "HL")
        return Encoding::Utf8;
    if (gametype == "QW")
        return Encoding::QuakeCharset;
    return Encoding::Latin1;
}

QString ReplyText::decode(const QByteArray &bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Latin1:
        return QString::fromLatin1(bytes);
    case Encoding::QuakeCharset:
        return quakeText(bytes);
    case Encoding::Utf8: {
        const QByteArray complete = bytes.left(completeUtf8Length(bytes));
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(complete);
        // On any decode error the whole original bytes are read as Latin-1, the cut tail included.
        return decoder.hasError() ? QString::fromLatin1(bytes) : text;
    }
    }
    // Reached only by an out-of-range enum value.
    return QString::fromLatin1(bytes);
}

} // namespace vantix
