// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <atomic>

namespace vantix {

// The filter the user has selected: its name and text live on the main
// thread and are copied into each parser thread at packet hand-over. The
// rules-used flag is also read by master-list processing on parser threads,
// so it alone is safe to read from any thread.
class ActiveFilter
{
public:
    const QString &name() const { return m_name; }
    const QString &text() const { return m_text; }
    bool isNoFilter() const;

    void setName(const QString &name) { m_name = name; }
    // The text changes without touching the flag; the flag follows the
    // text at the next test compile.
    void setText(const QString &text) { m_text = text; }
    // Recomputes the rules-used flag from the text being test-compiled.
    void recomputeRulesUsed(const QString &text);
    // True at start-up until the first test compile.
    bool rulesUsed() const { return m_rulesUsed.load(std::memory_order_relaxed); }

private:
    QString m_name = QStringLiteral("No-Filter");
    QString m_text;
    std::atomic<bool> m_rulesUsed{true};
};

} // namespace vantix
