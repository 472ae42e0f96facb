// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "filters/FilterDiagnostic.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <vector>

namespace vantix {

// Static types of script values. Any marks an identifier nobody resolves: it
// fits everywhere at compile time and fails when the script reaches it.
enum class FType : quint8 { Void, Integer, Boolean, Char, String, Real, Set, Any };

QString filterTypeName(FType type);

struct SourcePos
{
    int line = 0;
    int column = 0;
};

// A script fault while running: becomes a false result, never a crash.
struct FilterRuntimeError
{
    FilterDiagnostic diagnostic;
};

[[noreturn]] void throwRuntime(SourcePos pos, const QString &message);

// Local variables of one call, by type. Booleans and characters live with
// the integers.
struct FrameLayout
{
    int ints = 0;
    int reals = 0;
    int strs = 0;

    int add(FType type)
    {
        switch (type) {
        case FType::Real:
            return reals++;
        case FType::String:
            return strs++;
        default:
            return ints++;
        }
    }
};

struct Frame
{
    std::vector<qint32> ints;
    std::vector<double> reals;
    std::vector<QByteArray> strs;

    void reset(const FrameLayout &layout)
    {
        ints.assign(size_t(layout.ints), 0);
        reals.assign(size_t(layout.reals), 0.0);
        if (strs.size() != size_t(layout.strs))
            strs.resize(size_t(layout.strs));
        for (auto &s : strs)
            s.clear();
    }
};

// Limits that keep any script, however written, from hanging or exhausting
// the thread that runs it.
inline constexpr qint64 kDefaultStepLimit = 1'000'000;
inline constexpr int kMaxCallDepth = 32;
inline constexpr qsizetype kMaxTextLength = 64 * 1024;

// State of one evaluation. Belongs to one compiled script and so to one thread.
class ExecContext
{
public:
    enum class Flow : quint8 { Normal, Break, Continue, Exit };

    const Tserverdata *server = nullptr;
    Frame *frame = nullptr;
    Frame globals;
    qint64 budget = 0;
    qint64 stepLimit = kDefaultStepLimit;
    int depth = 0;
    Flow flow = Flow::Normal;
    std::optional<QByteArray> commandline;
    std::optional<QByteArray> commandlineAppend;

    void step(SourcePos pos)
    {
        if (--budget < 0)
            budgetExhausted(pos);
    }
    // Long texts cost in proportion to their length, so that building big
    // strings in a loop runs out of budget long before it runs out of time.
    void chargeText(qsizetype length, SourcePos pos)
    {
        if (length > kMaxTextLength)
            throwRuntime(pos, QStringLiteral("Text longer than %1 characters").arg(kMaxTextLength));
        chargeWork(length, pos);
    }
    // Searching or comparing long texts costs in proportion too.
    void chargeWork(qsizetype length, SourcePos pos)
    {
        budget -= length / 32;
        if (budget < 0)
            budgetExhausted(pos);
    }

    Frame *enterCall(SourcePos pos);
    void leaveCall() { --depth; }

private:
    [[noreturn]] void budgetExhausted(SourcePos pos) const;
    std::vector<std::unique_ptr<Frame>> m_framePool;
};

} // namespace vantix
