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
    QString text;     // as written (identifiers keep their spelling)
    QString lower;    // identifiers and symbols in lower case, for keyword tests
    QByteArray bytes; // value of a text literal, one byte per character
    qint64 integer = 0;
    double real = 0;
    int line = 1;
    int column = 1;
    bool keyword = false; // a reserved word of the language

    // Exact match against a lower-case ASCII word or symbol.
    bool is(const char *symbolOrKeyword) const
    {
        const QChar *p = lower.constData();
        const qsizetype n = lower.size();
        for (qsizetype i = 0; i < n; ++i)
            if (symbolOrKeyword[i] == 0 || p[i].unicode() != static_cast<unsigned char>(symbolOrKeyword[i]))
                return false;
        return symbolOrKeyword[n] == 0;
    }
    bool isKeyword() const { return keyword; }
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
