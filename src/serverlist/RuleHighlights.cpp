// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/RuleHighlights.h"

#include <QFile>

namespace vantix {

RuleHighlights RuleHighlights::load(const QString &path)
{
    QFile f(path);
    // A highlight list is a handful of keys; anything huge is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > 1024 * 1024)
        return {};
    return fromText(f.readAll());
}

RuleHighlights RuleHighlights::fromText(const QByteArray &text)
{
    RuleHighlights h;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            h.m_keys.append(line);
    }
    return h;
}

bool RuleHighlights::matches(const QByteArray &key) const
{
    return !key.isEmpty() && m_keys.contains(key);
}

} // namespace vantix
