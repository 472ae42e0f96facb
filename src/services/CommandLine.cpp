// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/CommandLine.h"

#include "services/DebugLog.h"

#include <limits>

namespace vantix {

namespace {

std::optional<int> decimal(const QString &text)
{
    // Only plain decimal: no "+", no hex, no blanks.
    if (text.isEmpty() || text.size() > 11)
        return std::nullopt;
    // A lone "-" fails because the sign needs digits after it; "-5" passes, while "5-" and "+5" do
    // not.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) &&
            !(i == 0 && c == QLatin1Char('-') && text.size() > 1))
            return std::nullopt;
    }
    bool ok = false;
    // toInt still catches overflow: "9999999999" passes the length and character checks, but ok
    // comes back false and nullopt is returned.
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

CommandLine::CommandLine(QStringList arguments) : m_arguments(std::move(arguments)) {}

CommandLine CommandLine::fromArgv(const QStringList &argv)
{
    // mid(1) of an empty list is empty, so a CommandLine with no arguments results.
    return CommandLine(argv.mid(1));
}

CommandLineOptions CommandLine::primary() const
{
    CommandLineOptions options;
    auto fail = [&](const QString &option, const QString &why) {
        // Only the first failure is recorded; later failures leave valid false and keep the first
        // message.
        if (options.valid) {
            options.valid = false;
            options.error = QStringLiteral("Command line option %1: %2").arg(option, why);
        }
    };
    // Reads the value after an option; nullopt marks the pass invalid.
    auto valueAfter = [&](qsizetype i, int low, int high) -> std::optional<int> {
        const QString &option = m_arguments[i];
        // The option was the last argument, so there is nothing to read.
        if (i + 1 >= m_arguments.size()) {
            fail(option, QStringLiteral("the value is missing"));
            return std::nullopt;
        }
        const auto value = decimal(m_arguments[i + 1]);
        if (!value) {
            fail(option, QStringLiteral("\"%1\" is not a decimal number").arg(m_arguments[i + 1]));
            return std::nullopt;
        }
        // Both bounds are inclusive; "-udpbase 65533" fails because the four ports would reach
        // 65536, while 65532 passes.
        if (*value < low || *value > high) {
            fail(option, QStringLiteral("%1 is out of range (%2 to %3)").arg(*value).arg(low).arg(high));
            return std::nullopt;
        }
        return value;
    };
    // Parsing goes on after a failure, so flags placed after a bad value are still set.
    for (qsizetype i = 0; i < m_arguments.size(); ++i) {
        const QString &arg = m_arguments[i];
        if (arg == QLatin1String("-vdebug")) {
            options.debugMode = true;
        } else if (arg == QLatin1String("-udpbase")) {
            // Four consecutive ports follow the base.
            if (auto v = valueAfter(i, 1, 65535 - 3))
                options.udpBasePort = v;
        } else if (arg == QLatin1String("-timer_interface")) {
            // Milliseconds from 1 up to 3600000, one hour.
            if (auto v = valueAfter(i, 1, 3600000))
                options.timerInterval = v;
        } else if (arg == QLatin1String("-notimers")) {
            options.noTimers = true;
        } else if (arg == QLatin1String("-log")) {
            options.logToFile = true;
        } else if (arg == QLatin1String("-plainwindows")) {
            options.plainWindows = true;
        } else if (arg == QLatin1String("-network_interface")) {
            // The lower bound of -1 admits the "all interfaces" value.
            if (auto v = valueAfter(i, -1, std::numeric_limits<int>::max()))
                options.networkInterface = v;
        }
    }
    // Options that were not given keep their defaults: false flags and empty optionals.
    return options;
}

TertiaryResult CommandLine::tertiary() const
{
    TertiaryResult result;
    // This header line is logged even when there are no arguments.
    result.lines.append({LevelMilestone, QStringLiteral("Checking Tertiary Command line options")});
    for (const QString &arg : m_arguments) {
        result.lines.append({LevelMilestone, QStringLiteral("Commandline processing : ") + arg});
        // Each argument is logged before it is checked, and the two checks are independent of each
        // other.
        if (arg == QLatin1String("-tray"))
            result.startInTray = true;
        // The prefix test is case-sensitive; left(9) of a shorter argument is the whole argument,
        // which cannot match.
        if (arg.left(9) == QLatin1String("vantix://")) {
            result.urlDetected = true;
            result.lines.append({LevelAlert, QStringLiteral("URL PROTOCOL DETECTED")});
        }
    }
    return result;
}

} // namespace vantix
