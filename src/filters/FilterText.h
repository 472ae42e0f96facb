// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <optional>

namespace vantix::filtertext {

// Texts in scripts are 8-bit, like the record fields. LowerCase/UpperCase
// change ASCII letters only; the Ansi variants also change Latin-1 letters.
QByteArray asciiLower(const QByteArray &s);
QByteArray asciiUpper(const QByteArray &s);
QByteArray latin1Lower(const QByteArray &s);
QByteArray latin1Upper(const QByteArray &s);
char asciiUpperChar(char c);

// Blanks and control characters (everything up to ' ') are trimmed.
QByteArray trimBoth(const QByteArray &s);
QByteArray trimLeft(const QByteArray &s);
QByteArray trimRight(const QByteArray &s);

// Integer syntax of StrToInt: leading blanks, a sign, decimal digits or a
// hexadecimal number after "$" or "0x"; nothing after it; 32-bit range.
std::optional<qint32> parseInteger(const QByteArray &s);

// <0, 0 or >0; CompareText ignores ASCII case, CompareStr does not.
int compareText(const QByteArray &a, const QByteArray &b);
int compareStr(const QByteArray &a, const QByteArray &b);

} // namespace vantix::filtertext
