// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterTestUtil.h"

#include "filters/FilterRuntime.h"

using namespace vantix;
using vantix::test::filterUnit;

namespace {

// One source that must fail to compile, with the expected 1-based line and column and a part of
// the expected message.
struct CompileCase
{
    const char *source;
    int line;
    int column;
    const char *messagePart;
};

// Lines and columns are 1-based positions of the offending token.
const CompileCase kCompileErrors[] = {
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := true\n  result := false;\nend;\nend.", 5, 3,
     "Expected ';'"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  if ping < 100 result := true;\nend;\nend.", 4, 17,
     "Expected 'then'"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := 'abc;\nend;\nend.", 4, 13,
     "Unterminated string"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  { never closed\n  result := true;\nend;\nend.", 4, 3,
     "Unterminated comment"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := ping + 'x';\nend;\nend.", 4, 18,
     "cannot combine Integer and Char"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := 5;\nend;\nend.", 4, 13,
     "Boolean expected but Integer found"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  if hostname then result := true;\nend;\nend.", 4, 6,
     "Boolean expected"},
    {"unit U;\nfunction DoFilter: boolean;\nvar n: integr;\nbegin\nend;\nend.", 3, 8,
     "Unknown type 'integr'"},
    {"unit U;\nfunction DoFilter: boolean;\nvar n: integer; n: string;\nbegin\nend;\nend.", 3, 17,
     "redeclared"},
    {"unit U;\nfunction Other: boolean;\nbegin\nend;\nend.", 5, 1, "no function DoFilter"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := Pos('a');\nend;\nend.", 4, 13,
     "pos expects 2"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := ping @ 3;\nend;\nend.", 4, 18,
     "Illegal character '@'"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  if true then result := true; else result := "
     "false;\nend;\nend.",
     4, 32, "Unexpected 'else'"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  break;\nend;\nend.", 4, 3, "outside a loop"},
    {"unit U;\nfunction DoFilter: boolean;\nconst C = 3;\nbegin\n  C := 4;\nend;\nend.", 5, 3, "constant"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := 99999999999 > 0;\nend;\nend.", 4, 13,
     "too large"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := 'a' in [1, 2];\nend;\nend.", 4, 17,
     "cannot be in a set"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := true;\nend;", 5, 5, "Expected 'end.'"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  case ping of x: ; end;\nend;\nend.", 4, 16,
     "Constant expression"},
    {"unit U;\nfunction DoFilter(n: integer): boolean;\nbegin\nend;\nend.", 5, 1, "no parameters"},
    {"", 1, 1, "no function DoFilter"},
    {"unit U;\nfunction DoFilter: boolean;\nbegin\n  result := 111111111111111111111111111111 > "
     "$FFFFFFFFFFFFFFFFFFFFF;\nend;\nend.",
     4, 13, "too large"},
};

} // namespace

TEST(FilterDiagnostics, CompileErrorsCarryLineAndColumn)
{
    for (const CompileCase &c : kCompileErrors) {
        SCOPED_TRACE(c.source);
        FilterDiagnostic error;
        EXPECT_EQ(FilterScript::compile(QString::fromLatin1(c.source), &error), nullptr);
        EXPECT_EQ(error.line, c.line) << error.toString().toStdString();
        EXPECT_EQ(error.column, c.column) << error.toString().toStdString();
        // The message part is matched without regard to case.
        EXPECT_TRUE(error.message.contains(QLatin1String(c.messagePart), Qt::CaseInsensitive))
            << error.toString().toStdString();
    }
}

TEST(FilterDiagnostics, ErrorTextNamesThePlace)
{
    FilterDiagnostic error;
    FilterScript::compile(
        QStringLiteral("unit U;\nfunction DoFilter: boolean;\nbegin\n  result := ping +;\nend;\nend."),
        &error);
    // Column 19 is the ';' in "  result := ping +;": two spaces, "result" in columns 3 to 8, ":="
    // in 10 and 11, "ping" in 13 to 16 and "+" in 18.
    EXPECT_EQ(error.toString(), QStringLiteral("Line 4, column 19: Expression expected but ';' found"));
}

namespace {

// A statement body and its declarations, passed to filterUnit to build a full unit, with a part of
// the expected runtime message.
struct RuntimeCase
{
    const char *body;
    const char *decls;
    const char *messagePart;
};

// Each compiles, and each fails when run: the result is false.
const RuntimeCase kRuntimeErrors[] = {
    {"result := nosuchname > 3;", "", "Unknown identifier 'nosuchname'"},
    {"result := true; x := 1;", "", "Unknown identifier 'x'"},
    {"ping := 5; result := true;", "", "Cannot assign to 'ping'"},
    {"result := VX_commandline = '';", "", "Unknown identifier 'VX_commandline'"},
    {"result := StrToInt(hostname) > 0;", "", "is not a valid integer value"},
    {"result := StrToInt('') = 0;", "", "is not a valid integer value"},
    {"n := 0; result := 10 div n = 1;", "  var n: integer;\n", "Division by zero"},
    {"n := 0; result := 10 mod n = 1;", "  var n: integer;\n", "Division by zero"},
    {"n := 0; result := 1 / n > 0;", "  var n: integer;\n", "Division by zero"},
    {"result := 1 div 0 = 1;", "", "Division by zero"},
    {"result := map[100] = 'x';", "", "out of range"},
    {"result := map[0] = 'x';", "", "out of range"},
    {"s := ''; s[1] := 'a'; result := true;", "  var s: string;\n", "out of range"},
    {"result := Format('%d', ['x']) = '';", "", "invalid or incompatible"},
    {"result := Format('%d %d', [1]) = '';", "", "invalid or incompatible"},
    {"result := Round(1e20) > 0;", "", "out of the integer range"},
    {"while true do ; result := true;", "", "steps"},
    {"repeat n := n + 1 until false;", "  var n: integer;\n", "steps"},
    {"s := 'ab'; while true do s := s + s;", "  var s: string;\n", "longer than"},
    {"result := foo(1, 2);", "", "Unknown identifier 'foo'"},
    // Searching and comparing long texts is paid for, so this stops quickly.
    {"s := StringOfChar('a', 60000); while true do if s = s then n := Pos('b', LowerCase(s));",
     "  var s: string; n: integer;\n", "steps"},
};

} // namespace

// Each case compiles but fails when run. `passed` must be false and `ok()` must report the
// failure, and the error must still carry a line above 0, so runtime errors name a place in the
// script.
TEST(FilterDiagnostics, RuntimeErrorsMakeTheResultFalse)
{
    const Tserverdata server = test::sampleServer();
    for (const RuntimeCase &c : kRuntimeErrors) {
        SCOPED_TRACE(c.body);
        const auto outcome =
            test::runFilter(filterUnit(QString::fromLatin1(c.body), QString::fromLatin1(c.decls)), server);
        EXPECT_FALSE(outcome.passed);
        EXPECT_FALSE(outcome.ok());
        EXPECT_TRUE(outcome.error.message.contains(QLatin1String(c.messagePart)))
            << outcome.error.toString().toStdString();
        EXPECT_GT(outcome.error.line, 0);
    }
}

// Deep calls itself with no stopping case. The run must end with an error that mentions nesting,
// with `passed` false.
TEST(FilterDiagnostics, EndlessRecursionIsStopped)
{
    const QString source =
        QStringLiteral("unit U;\nfunction Deep(n: integer): integer;\nbegin\n  result := Deep(n + 1);\nend;\n"
                       "function DoFilter: boolean;\nbegin\n  result := Deep(0) > 0;\nend;\nend.");
    const auto outcome = test::runFilter(source, test::sampleServer());
    EXPECT_FALSE(outcome.passed);
    EXPECT_TRUE(outcome.error.message.contains(QLatin1String("nested")))
        << outcome.error.toString().toStdString();
}

// With actplayers 0, "100 div actplayers" fails. With 10 it gives 10, which is above 5, so the
// same compiled script passes.
TEST(FilterDiagnostics, ScriptRunsAgainAfterAnError)
{
    // A failed run leaves nothing behind that spoils the next one.
    auto script = FilterScript::compile(filterUnit(QStringLiteral("  result := 100 div actplayers > 5;")));
    ASSERT_TRUE(script);
    Tserverdata server = test::sampleServer();
    server.actplayers = 0;
    EXPECT_FALSE(script->run(server).ok());
    server.actplayers = 10;
    const auto outcome = script->run(server);
    EXPECT_TRUE(outcome.ok());
    EXPECT_TRUE(outcome.passed);
}

// The 1000-iteration loop passes under the default step limit. After setStepLimit(100), the same
// script no longer passes.
TEST(FilterDiagnostics, StepLimitIsAdjustable)
{
    auto script = FilterScript::compile(
        filterUnit(QStringLiteral("  for i := 1 to 1000 do n := n + 1; result := true;"),
                   QStringLiteral("  var i, n: integer;\n")));
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->passes(test::sampleServer()));
    script->setStepLimit(100);
    EXPECT_FALSE(script->passes(test::sampleServer()));
}

// Both 5000 nested parentheses and a chain of 5000 additions must be rejected through the
// diagnostic, with "too deep" and "too complex" respectively. The same diagnostic object is
// reused, so the second compile replaces the first message.
TEST(FilterDiagnostics, DeepNestingIsACompileErrorNotACrash)
{
    QString deep = QStringLiteral("result := ") + QString(5000, QLatin1Char('(')) + QStringLiteral("true") +
                   QString(5000, QLatin1Char(')')) + QStringLiteral(";");
    FilterDiagnostic error;
    EXPECT_FALSE(FilterScript::compile(filterUnit(deep), &error));
    EXPECT_TRUE(error.message.contains(QLatin1String("too deep")));

    QString chain = QStringLiteral("n := 0");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral(" + n");
    EXPECT_FALSE(FilterScript::compile(
        filterUnit(chain + QStringLiteral(";"), QStringLiteral("  var n: integer;\n")), &error));
    EXPECT_TRUE(error.message.contains(QLatin1String("too complex")));
}
