// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantix {

// The rule keys the rules panel highlights: the lines of "ruleshighlight.txt",
// compared exactly (case matters). Blank lines match nothing.
class RuleHighlights
{
public:
    static constexpr const char *kFileName = "ruleshighlight.txt";

    // A missing or unreadable file gives an empty list.
    static RuleHighlights load(const QString &path);
    static RuleHighlights fromText(const QByteArray &text);

    bool matches(const QByteArray &key) const;
    const QList<QByteArray> &keys() const { return m_keys; }

private:
    QList<QByteArray> m_keys;
};

} // namespace vantix
