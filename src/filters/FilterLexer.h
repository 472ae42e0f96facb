// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "filters/FilterDiagnostic.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace vantix {

enum class FilterTokenKind {
    End,
    Identifier,
    Integer,
    Real,
    String, // text literal; one byte long literals are characters
    Symbol, // operators and punctuation, text in `text`
};

struct FilterToken
{
    FilterTokenKind kind = FilterTokenKind::End;
    QString text;      // as written (identifiers keep their spelling)
    QString lower;     // identifiers and symbols in lower case, for keyword tests
    QByteArray bytes;  // value of a text literal, one byte per character
    qint64 integer = 0;
    double real = 0;
    int line = 1;
    int column = 1;

    bool is(const char *symbolOrKeyword) const { return lower == QLatin1String(symbolOrKeyword); }
    bool isKeyword() const;
    QString describe() const;
};

// Splits a script into tokens. Comments ({ }, (* *), //) and blanks vanish;
// positions are 1-based lines and columns of the source text.
class FilterLexer
{
public:
    // False with the position of the fault on bad input.
    static bool tokenize(const QString &source, std::vector<FilterToken> *tokens, FilterDiagnostic *error);
};

} // namespace vantix
