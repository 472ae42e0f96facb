// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/PacketPage.h"

#include "engine/Tpacket.h"
#include "platform/AtomicFile.h"

#include <QLocale>
#include <QSysInfo>

namespace vantix {

namespace {

// Grey highlight wrapper (class dl in the page's style) that hexDump puts around backslashes and
// NUL bytes.
const QByteArray kMarkStart("<span class=dl>");
const QByteArray kMarkEnd("</span>");

// Two upper-case hex digits, high nibble first; e.g. 0x3A gives "3A" and 0x05 gives "05".
QByteArray hexDigits(unsigned char byte)
{
    static const char digits[] = "0123456789ABCDEF";
    const char pair[2] = {digits[byte >> 4], digits[byte & 0x0F]};
    return QByteArray(pair, 2);
}

// The date in the short system format, a space, then the long time format without the zone letter,
// as UTF-8.
QByteArray localeDateTime(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(QLatin1Char('t')); // no time zone name
    return (locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
            locale.toString(when.time(), timeFormat.trimmed()))
        .toUtf8();
}

} // namespace

QByteArray PacketPage::escape(const QByteArray &bytes)
{
    QByteArray out;
    // Only a lower bound; escaped bytes make the output longer.
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (b) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case 0:
            out += "&#65533;"; // a NUL reference is invalid HTML
            break;
        default:
            // Tab, LF and CR pass through; other control bytes and every byte from 0x7F become
            // decimal references, e.g. 0xE9 gives "&#233;".
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') || b >= 0x7F)
                out += "&#" + QByteArray::number(b) + ';';
            else
                out += c;
        }
    }
    return out;
}

// Each row shows up to 16 bytes: the character column, five spaces, then the hex column. Empty
// data gives only "<pre>" CR LF "</pre>".
QByteArray PacketPage::hexDump(const QByteArray &data)
{
    QByteArray out("<pre>");
    for (qsizetype start = 0; start < data.size(); start += 16) {
        QByteArray ascii;
        QByteArray hex;
        const qsizetype end = std::min<qsizetype>(start + 16, data.size());
        for (qsizetype i = start; i < end; ++i) {
            const auto b = static_cast<unsigned char>(data[i]);
            // Backslashes and NUL bytes are highlighted in both columns so they stand out in the
            // dump.
            if (b == '\\') {
                ascii += kMarkStart + "\\" + kMarkEnd;
                hex += kMarkStart + hexDigits(b) + kMarkEnd + ' ';
            } else if (b == 0) {
                ascii += kMarkStart + "." + kMarkEnd;
                hex += kMarkStart + hexDigits(b) + kMarkEnd + ' ';
            } else {
                // Space, control bytes and bytes from 0x80 show as a dot; other bytes go through
                // escape one by one, so '<' shows as "&lt;" and 0x7F as "&#127;".
                ascii += (b < 0x21 || b >= 0x80) ? QByteArray(".") : escape(QByteArray(1, char(b)));
                hex += hexDigits(b) + ' ';
            }
        }
        // Pads a short last row so the columns line up: 5 bytes leave 11 missing, adding 33 spaces
        // to the hex column and 11 to the character column.
        const qsizetype missing = 16 - (end - start);
        hex += QByteArray(missing * 3, ' ');
        ascii += QByteArray(missing, ' ');
        out += "\r\n<span class=hex>" + ascii + "</span>     <span class=hex>" + hex + "</span>";
    }
    out += "\r\n</pre>";
    return out;
}

QString PacketPage::osVersion()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion() + QLatin1Char(')');
}

QByteArray PacketPage::build(const Info &info, const Tpacket &packet)
{
    QByteArray page;
    page += "<html><head><title>Vantix Debug Packet Info</title>";
    page += "<style type=\"text/css\"><!-- "
            "body { font-family: Verdana, Tahoma, Arial, sans-serif; font-size: 10px; color: #000000; }"
            ".title { font-size: 14px; color: #0000BB; }"
            ".hex { font-size: 12px; }"
            ".dl { color: #000000; background-color: #CCCCCC}"
            "--> </style></head><body>";
    page += "<span class=title><strong>Vantix Debug Packet Info</strong></span><hr>";
    page += "<b>Vantix version : </b> CVS " + escape(info.revisionText.toUtf8()) + " 123<br>";
    page += "<b>OS version : </b>" + escape(info.osVersion.toUtf8()) + "<br>";
    page += "<b>Error Code : </b>WM_ERRORHANDLER " + QByteArray::number(info.code) + "<br>";
    // The message is the only text field inserted unescaped, so markup in the table text, such as
    // the hint of -3, is rendered.
    page += "<b>Error Description : </b> " + info.message.toUtf8() + "<br>";
    page += "<b>Date/Time : </b>" + escape(localeDateTime(info.when)) + "<br>";
    page += "<b>IP and Port : </b>" + escape(packet.ip.bytes()) + ":" + QByteArray::number(packet.port) +
            "<br><hr>";
    // The whole packet shown as escaped text; its line breaks stay raw bytes.
    page += "<b>Packet Data - ASCII</b><br><br>" + escape(packet.data) + "<br><br>";
    page += "<b>Packet Data - Hex</b>" + hexDump(packet.data) + "</body></html>";
    return page;
}

bool PacketPage::write(const QString &path, const Info &info, const Tpacket &packet)
{
    // Returns the result of AtomicFile::write; report() does not check it.
    return AtomicFile::write(path, build(info, packet));
}

} // namespace vantix
