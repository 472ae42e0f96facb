// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterTestUtil.h"

using namespace vantix;
using vantix::test::filterUnit;

namespace {

// One row of the language table. Every row is compiled and run against the same sample server.
struct Case
{
    // Short label that SCOPED_TRACE prints when the row fails.
    const char *what;
    // The statements inside DoFilter; each must end with result true. The rows pin exact
    // semantics: div truncates toward zero (-7 div 2 = -3) and mod takes the dividend's sign (-7
    // mod 2 = -1); shr shifts 32 bits logically (-1 shr 28 = 15); Round rounds halves to even
    // (Round(2.5) = 2, Round(3.5) = 4); texts compare by character ('10' < '9'); integers wrap
    // (maxint + 1 = -maxint - 1).
    const char *body;
    // Declarations placed before begin, or an empty string for none. They use the "  var ...;\n"
    // layout, with two leading spaces and a closing newline, to match filterUnit's own line shape.
    const char *decls;
};

// Every body must leave result true; a wrong evaluation leaves it false or
// fails.
const Case kTrueCases[] = {
    // precedence and arithmetic
    {"mul before add", "result := 2 + 3 * 4 = 14;", ""},
    {"parentheses", "result := (2 + 3) * 4 = 20;", ""},
    {"div and mod", "result := (17 div 5 = 3) and (17 mod 5 = 2) and (-7 div 2 = -3) and (-7 mod 2 = -1);",
     ""},
    {"unary minus", "result := -3 * -2 = 6;", ""},
    {"and binds tighter than or", "result := true or false and false;", ""},
    {"not binds tightest", "result := not false and true;", ""},
    {"relational after and", "result := (1 < 2) and (3 > 2);", ""},
    {"xor", "result := (true xor false) and not (true xor true) and ((6 xor 3) = 5);", ""},
    {"bitwise and/or", "result := ((12 and 10) = 8) and ((12 or 3) = 15);", ""},
    {"shl shr", "result := (1 shl 4 = 16) and (256 shr 4 = 16) and (-1 shr 28 = 15);", ""},
    {"integer wraps", "result := maxint + 1 = -maxint - 1;", ""},
    {"hex literal", "result := $FF = 255;", ""},
    {"real division", "result := 7 / 2 = 3.5;", ""},
    {"trunc and round",
     "result := (Trunc(7 / 2) = 3) and (Round(2.5) = 2) and (Round(3.5) = 4) and (Trunc(-2.7) = -2);", ""},
    {"abs odd", "result := (Abs(-5) = 5) and Odd(3) and not Odd(4) and (Abs(-2.5) = 2.5);", ""},
    // strings and characters
    {"concat", "result := 'ab' + 'c' + #100 = 'abcd';", ""},
    {"quote doubling", "result := Length('it''s') = 4;", ""},
    {"char codes", "result := (#65 = 'A') and (#$41 = 'A') and (Length(#13#10) = 2) and ('a'#66'c' = 'aBc');",
     ""},
    {"compare texts", "result := ('abc' < 'abd') and ('b' > 'abc') and ('10' < '9') and ('A' <> 'a');", ""},
    {"index", "result := (hostname[1] = 'P') and ('xyz'[3] = 'z');", ""},
    {"pos", "result := (Pos('OA', hostname) = 6) and (Pos('zz', hostname) = 0) and (Pos('', 'abc') = 0);",
     ""},
    {"ansipos", "result := AnsiPos('b', 'abc') = 2;", ""},
    {"copy",
     "result := (Copy('abcdef', 2, 3) = 'bcd') and (Copy('abc', 2, 100) = 'bc') and (Copy('abc', 5, 1) = '') "
     "and (Copy('abc', 0, 2) = 'ab') and (Copy('abc', 2, -1) = '') and (Copy('abcd', 3) = 'cd');",
     ""},
    {"length", "result := (Length('') = 0) and (Length(hostname) = 19) and (Length('x') = 1);", ""},
    {"case conversion",
     "result := (LowerCase('AbC') = 'abc') and (UpperCase('AbC') = 'ABC') and (UpCase('q') = 'Q') "
     "and (LowerCase(#201) = #201) and (AnsiLowerCase(#201) = #233);",
     ""},
    {"trim",
     "result := (Trim('  a b '#9) = 'a b') and (TrimLeft('  a ') = 'a ') and (TrimRight('  a ') = '  a');",
     ""},
    {"strtoint",
     "result := (StrToInt('42') = 42) and (StrToInt(' -7') = -7) and (StrToInt('$1F') = 31) "
     "and (StrToInt('0x10') = 16);",
     ""},
    {"strtointdef",
     "result := (StrToIntDef('12a', -1) = -1) and (StrToIntDef('', 5) = 5) and (StrToIntDef('9', 0) = 9) "
     "and (StrToIntDef('99999999999', 3) = 3);",
     ""},
    {"inttostr inttohex",
     "result := (IntToStr(-15) = '-15') and (IntToHex(255, 4) = '00FF') and (IntToHex(-1, 2) = 'FFFFFFFF');",
     ""},
    {"format", "result := Format('%d/%d %s %x %%', [3, 12, 'map', 255]) = '3/12 map FF %';", ""},
    {"format widths",
     "result := (Format('[%5d][%-4s][%.3d][%3s]', [42, 'ab', 7, 'toolong']) = '[   42][ab  ][007][toolong]') "
     "and (Format('%.2f', [2.5]) = '2.50') and (Format('%s', ['x']) = 'x');",
     ""},
    {"comparetext",
     "result := (CompareText('abc', 'ABC') = 0) and (CompareText('a', 'b') < 0) and SameText('Xy', 'xY') "
     "and (CompareStr('a', 'A') > 0);",
     ""},
    {"ord chr", "result := (Ord('A') = 65) and (Chr(97) = 'a') and (Ord(true) = 1);", ""},
    {"stringofchar", "result := StringOfChar('-', 3) = '---';", ""},
    // sets
    {"char set",
     "result := ('e' in ['a'..'f', 'x']) and not ('g' in ['a'..'f', 'x']) and ('x' in ['a'..'f', 'x']);", ""},
    {"integer set",
     "result := (5 in [1, 3..6]) and not (2 in [1, 3..6]) and not (300 in [1..255]) and not (-1 in [0..3]);",
     ""},
    {"set from variables", "c := 'k'; n := 3; result := (c in ['a'..'z']) and (n in [n - 1..n + 1]);",
     "  var c: char; n: integer;\n"},
    {"empty set", "result := not (1 in []);", ""},
    {"set constant", "result := (hostname[1] in Upper) and not ('p' in Upper);",
     "  const Upper = ['A'..'Z'];\n"},
    // statements
    {"if else", "if ping > 100 then result := false else result := true;", ""},
    {"nested if else binds to nearest",
     "result := true; if false then if true then result := false else result := false;", ""},
    {"case ordinal",
     "case actplayers of 0: result := false; 1, 2: result := false; 3..5: result := true; else result := "
     "false; end;",
     ""},
    {"case char", "case hostname[1] of 'a'..'z': result := false; 'P': result := true; end;", ""},
    {"case text", "case map of 'q3dm17': result := false; 'oasago2', 'x': result := true; end;", ""},
    {"case else list", "case 9 of 1: result := false; else n := 1; result := n = 1 end;",
     "  var n: integer;\n"},
    {"for to", "n := 0; for i := 1 to 10 do n := n + i; result := (n = 55) and (i = 10);",
     "  var i, n: integer;\n"},
    {"for downto", "s := ''; for i := 3 downto 1 do s := s + IntToStr(i); result := s = '321';",
     "  var i: integer; s: string;\n"},
    {"for empty range", "n := 0; for i := 5 to 1 do n := 1; result := n = 0;", "  var i, n: integer;\n"},
    {"for over chars", "s := ''; for c := 'a' to 'e' do s := s + c; result := s = 'abcde';",
     "  var c: char; s: string;\n"},
    {"while", "n := 1; while n < 100 do n := n * 2; result := n = 128;", "  var n: integer;\n"},
    {"repeat", "n := 0; repeat n := n + 3 until n > 10; result := n = 12;", "  var n: integer;\n"},
    {"break continue",
     "n := 0; for i := 1 to 100 do begin if Odd(i) then continue; if i > 10 then break; n := n + i end; "
     "result := n = 30;",
     "  var i, n: integer;\n"},
    {"exit keeps result", "result := true; exit; result := false;", ""},
    {"exit with value", "exit(true);", ""},
    {"assign function name", "DoFilter := true;", ""},
    {"empty statements", "begin ; ; end; result := true;;", ""},
    {"string index assignment", "s := 'cat'; s[1] := 'b'; result := s = 'bat';", "  var s: string;\n"},
    {"inc dec", "n := 5; Inc(n); Inc(n, 10); Dec(n, 2); c := 'a'; Inc(c); result := (n = 14) and (c = 'b');",
     "  var n: integer; c: char;\n"},
    {"delete insert",
     "s := 'abcdef'; Delete(s, 2, 3); Insert('XY', s, 2); Delete(s, 99, 1); Insert('!', s, 99); result := s "
     "= 'aXYef!';",
     "  var s: string;\n"},
    {"constants", "result := (Limit * 2 = 200) and (Word = 'clan') and (Half = 0.5);",
     "  const Limit = 100; Word = 'clan'; Half = 1 / 2;\n"},
    {"typed constant", "result := Big = 3.0;", "  const Big: real = 3;\n"},
    {"uninitialised vars", "result := (n = 0) and (s = '') and not b;",
     "  var n: integer; s: string; b: boolean;\n"},
    {"case-insensitive names",
     "RESULT := (PING = Ping) and (HostName = HOSTNAME) and (lowercase('A') = LOWERCASE('a'));", ""},
    {"comments", "{ brace } (* paren *) // line\n result := { inline } true;", ""},
    {"string type with length", "s := 'abc'; result := s = 'abc';", "  var s: string[10];\n"},
};

} // namespace

// Rows that read record fields take their values from sampleServer. "case ordinal" relies on
// actplayers = 3, "case text" on map 'oasago2', "if else" on ping 42, and "pos" and "length" on
// the hostname text.
TEST(FilterLanguage, TableOfConstructsAndRoutines)
{
    // The server is built once and passed by const reference, so every row sees the same record.
    const Tserverdata server = test::sampleServer();
    for (const Case &c : kTrueCases) {
        // Any failure inside this iteration is tagged with the row's label.
        SCOPED_TRACE(c.what);
        // Bodies are written in plain ASCII. Character codes such as #201 appear as Pascal
        // escapes, so Latin-1 conversion keeps the text unchanged.
        const auto outcome =
            test::runFilter(filterUnit(QString::fromLatin1(c.body), QString::fromLatin1(c.decls)), server);
        // This check and the next one split the two ways a row can fail. A compile or run fault
        // prints its diagnostic here; a wrong value prints the body below.
        EXPECT_TRUE(outcome.ok()) << outcome.error.toString().toStdString();
        EXPECT_TRUE(outcome.passed) << c.body;
    }
}

TEST(FilterLanguage, NeverAssignedResultIsFalse)
{
    // ping is 42, so the condition is false and result is never assigned. The outcome must still
    // be ok, with passed false rather than an error.
    const auto outcome = test::runFilter(filterUnit(QStringLiteral("  if ping < 0 then result := true;")),
                                         test::sampleServer());
    EXPECT_TRUE(outcome.ok());
    EXPECT_FALSE(outcome.passed);
}

TEST(FilterLanguage, OwnFunctionsProceduresAndRecursion)
{
    // The unit-level var calls is shared by Touch and Contains. Touch adds 10 and Contains adds 1,
    // so calls = 11 holds only if calls starts at 0. The and chain evaluates left to right, so
    // Contains has run before calls is compared. Fact(5) = 5*4*3*2*1 = 120.
    const QString source =
        QStringLiteral("unit FilterServerlist;\n"
                       "const Word = 'clan';\n"
                       "var calls: integer;\n"
                       "function Contains(const needle: string; hay: string): boolean;\n"
                       "begin\n"
                       "  calls := calls + 1;\n"
                       "  Contains := Pos(LowerCase(needle), LowerCase(hay)) > 0;\n"
                       "end;\n"
                       "function Fact(n: integer): integer;\n"
                       "begin\n"
                       "  if n <= 1 then result := 1 else result := n * Fact(n - 1);\n"
                       "end;\n"
                       "procedure Touch;\n"
                       "begin\n"
                       "  calls := calls + 10;\n"
                       "end;\n"
                       "function DoFilter: boolean;\n"
                       "begin\n"
                       "  Touch;\n"
                       "  result := Contains(Word, hostname) and (Fact(5) = 120) and (calls = 11);\n"
                       "end;\n"
                       "end.\n");
    const Tserverdata server = test::sampleServer();
    FilterDiagnostic error;
    // The script is compiled once here, rather than through runFilter, so it can be run twice. If
    // unit variables kept their values, the second run would see calls = 22 and fail.
    auto script = FilterScript::compile(source, &error);
    ASSERT_TRUE(script) << error.toString().toStdString();
    // Unit variables start afresh on every run.
    EXPECT_TRUE(script->run(server).passed);
    EXPECT_TRUE(script->run(server).passed);
}

TEST(FilterLanguage, ShortCircuitGuardsIndexing)
{
    // The right side is never reached for an empty map, so no index error.
    Tserverdata server = test::sampleServer();
    // With an empty map, Length(map) > 0 is false, so short-circuit and skips map[1]. The whole
    // expression becomes not false, which is true.
    server.map = "";
    const auto outcome = test::runFilter(
        filterUnit(QStringLiteral("  result := not ((Length(map) > 0) and (map[1] = 'q'));")), server);
    EXPECT_TRUE(outcome.ok()) << outcome.error.toString().toStdString();
    EXPECT_TRUE(outcome.passed);
}

TEST(FilterLanguage, UnitShapesAccepted)
{
    const Tserverdata server = test::sampleServer();
    // Every shape must pass. The last one shows that an integer result counts as a pass when it is
    // non-zero: 7 passes.
    const char *sources[] = {
        // the editor's shape with trailing blanks
        "unit FilterServerlist;  \n  function DoFilter: boolean;  \n  begin  \n    result:=true;  \n  end;  "
        "\nend.  \n",
        // uses clause, interface/implementation words, text after the end
        "unit X; uses SysUtils, Classes; implementation function dofilter : Boolean; begin result := true "
        "end; end. trailing junk",
        // no unit header
        "function DoFilter: boolean; begin result := true; end;",
        // Integer result, non-zero passes
        "unit U; function DoFilter: integer; begin result := 7; end; end.",
    };
    for (const char *src : sources) {
        SCOPED_TRACE(src);
        // Only passed is checked. A shape that fails to compile shows up through runFilter's added
        // failure.
        const auto outcome = test::runFilter(QString::fromLatin1(src), server);
        EXPECT_TRUE(outcome.passed);
    }
}

TEST(FilterLanguage, KeywordsIgnoreCaseAndExitLeavesOnlyItsFunction)
{
    // Half(10) sets Result to 5 and exits because n > 0. Half(0) sets 0, does not exit, and then
    // sets -1. DoFilter keeps running after both calls, which proves Exit leaves only Half. The
    // Case on a Boolean with True/False labels leaves Result true.
    const QString source = QStringLiteral(
        "UNIT FilterServerlist;\n"
        "FUNCTION Half(n: Integer): Integer;\n"
        "BEGIN\n"
        "  Result := n DIV 2;\n"
        "  IF n > 0 THEN Exit;\n"
        "  Result := -1;\n"
        "END;\n"
        "Function DoFilter: Boolean;\n"
        "Begin\n"
        "  Result := (Half(10) = 5) And (Half(0) = -1);\n"
        "  Case Result Of True: Result := Result; False: Result := False End;\n"
        "End;\n"
        "END.\n");
    const auto outcome = test::runFilter(source, test::sampleServer());
    EXPECT_TRUE(outcome.ok()) << outcome.error.toString().toStdString();
    EXPECT_TRUE(outcome.passed);
}

TEST(FilterLanguage, UnsupportedFormsAreClearCompileErrors)
{
    // Each source must be rejected at compile time. The expected text is a fragment of the
    // message, not the whole message.
    const struct
    {
        const char *source;
        const char *messagePart;
    } cases[] = {
        {"unit U; procedure P(var n: integer); begin end; function DoFilter: boolean; begin end; end.",
         "var parameters are not supported"},
        {"unit U; function DoFilter: boolean; function Inner: boolean; begin end; begin end; end.",
         "Routines inside routines"},
        {"unit U; function DoFilter: boolean; var n: integer = 3; begin end; end.", "initial values"},
        {"unit U; begin end.", "inside function DoFilter"},
        {"unit U; function DoFilter: string; begin end; end.", "must return a Boolean"},
        {"unit U; function DoFilter: boolean; begin result := ping^; end; end.", "Illegal character '^'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        FilterDiagnostic error;
        // compile yields nothing usable on failure and fills error instead.
        EXPECT_FALSE(FilterScript::compile(QString::fromLatin1(c.source), &error));
        EXPECT_TRUE(error.message.contains(QLatin1String(c.messagePart))) << error.toString().toStdString();
        // A line above 0 shows the diagnostic carries a position, not just a message.
        EXPECT_GT(error.line, 0);
    }
}
