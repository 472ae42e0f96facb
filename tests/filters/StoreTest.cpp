// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilterTestUtil.h"

#include "filters/FilterStore.h"
#include "filters/FilterTestCompile.h"
#include "filters/QuickFilters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace vantix;

namespace {

// Writes raw bytes so a test can lay down files in any encoding. ASSERT_TRUE inside this void
// helper returns only from the helper, so the calling test keeps running after a failed open, with
// the failure still recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(FilterStore, ListsNamesCutBeforeTheExtension)
{
    QTemporaryDir dir;
    // The names differ in case and contain a space, to show which file names the store turns into
    // filter names and how it orders them.
    writeFile(dir.filePath(QStringLiteral("b filter.flt")), "x");
    // "Alpha.flt.old" must still be listed as "Alpha", so a name that goes on past ".flt" counts
    // and is cut there, while "notes.txt" and the directory "folder.flt" are left out.
    writeFile(dir.filePath(QStringLiteral("Alpha.flt.old")), "x");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "x");
    QDir(dir.path()).mkdir(QStringLiteral("folder.flt"));
    const FilterStore store(dir.path());
    EXPECT_EQ(store.names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("b filter")}));
    // Selector items are the same names with "No-Filter" put in front as the first entry.
    EXPECT_EQ(store.selectorItems(), (QStringList{QStringLiteral("No-Filter"), QStringLiteral("Alpha"),
                                                  QStringLiteral("b filter")}));
}

TEST(FilterStore, SaveLoadRenameRemove)
{
    QTemporaryDir dir;
    const FilterStore store(dir.path());
    // The appended line gives the text a non-ASCII character, so the bytes written to disk can be
    // checked.
    const QString text = QuickFilters::defaultText() + QStringLiteral("{ caf\u00e9 }\n");
    QString error;
    ASSERT_TRUE(store.save(QStringLiteral("Mine"), text, &error)) << error.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Mine.flt"))));
    // Written as 8-bit text, like the files made on Windows.
    QFile raw(dir.filePath(QStringLiteral("Mine.flt")));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The é must be stored as the single byte E9, not as two UTF-8 bytes, and load must give back
    // exactly the QString that was saved.
    EXPECT_TRUE(raw.readAll().contains("caf\xe9"));
    EXPECT_EQ(store.load(QStringLiteral("Mine")).value_or(QString()), text);

    // Overwriting keeps one file with the new text.
    ASSERT_TRUE(store.save(QStringLiteral("Mine"), QStringLiteral("new"), &error));
    EXPECT_EQ(store.load(QStringLiteral("Mine")).value_or(QString()), QStringLiteral("new"));

    ASSERT_TRUE(store.save(QStringLiteral("Other"), QStringLiteral("other"), &error));
    // Renaming onto a name that already has a file fails, and the target file must keep its old
    // text.
    EXPECT_FALSE(store.rename(QStringLiteral("Mine"), QStringLiteral("Other"), &error));
    EXPECT_EQ(store.load(QStringLiteral("Other")).value_or(QString()), QStringLiteral("other"));
    ASSERT_TRUE(store.rename(QStringLiteral("Mine"), QStringLiteral("Renamed"), &error))
        << error.toStdString();
    EXPECT_FALSE(store.exists(QStringLiteral("Mine")));
    EXPECT_TRUE(store.exists(QStringLiteral("Renamed")));
    ASSERT_TRUE(store.remove(QStringLiteral("Renamed"), &error));
    EXPECT_EQ(store.names(), QStringList{QStringLiteral("Other")});
    // Loading a name that was removed gives an empty optional and fills the error string.
    EXPECT_FALSE(store.load(QStringLiteral("Renamed"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FilterStore, ReadsWindowsAndUtf8Files)
{
    QTemporaryDir dir;
    // The same text comes once as an 8-bit file with CRLF line ends and once as a UTF-8 file with
    // LF ends; both must load as one QString with LF ends, so load tells the encodings apart and
    // turns CRLF into LF.
    writeFile(dir.filePath(QStringLiteral("win.flt")), "if map='caf\xe9' then\r\nresult:=true;\r\n");
    writeFile(dir.filePath(QStringLiteral("utf.flt")), "if map='caf\xc3\xa9' then\nresult:=true;\n");
    const FilterStore store(dir.path());
    EXPECT_EQ(store.load(QStringLiteral("win")).value_or(QString()),
              QStringLiteral("if map='caf\u00e9' then\nresult:=true;\n"));
    EXPECT_EQ(store.load(QStringLiteral("utf")).value_or(QString()),
              QStringLiteral("if map='caf\u00e9' then\nresult:=true;\n"));
}

TEST(FilterStore, NamesThatAreNoFileNamesAreRefused)
{
    QTemporaryDir dir;
    // The store is made before its folder exists, so the constructor must not need the directory
    // yet.
    const FilterStore store(dir.path() + QStringLiteral("/sub"));
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    QString error;
    // Refused names: the empty name, names with a path separator or "..", which would reach
    // outside the folder, and "No-Filter", which the selector already uses as its first item.
    for (const QString &bad : {QString(), QStringLiteral("../escape"), QStringLiteral("a/b"),
                               QStringLiteral(".."), QStringLiteral("No-Filter")}) {
        EXPECT_FALSE(store.save(bad, QStringLiteral("x"), &error)) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // "../escape" must not have written escape.flt into the parent folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escape.flt"))));
    EXPECT_TRUE(store.names().isEmpty());
}

TEST(QuickFilters, TextsAndNames)
{
    const QuickFilter map = QuickFilters::map(true, QStringLiteral("de_dust"));
    EXPECT_EQ(map.name, QStringLiteral("SERVER Map is de_dust"));
    EXPECT_EQ(map.text,
              QStringLiteral("unit FilterServerlist;\n  function DoFilter: boolean;\n  begin\n"
                             "   if (map='de_dust')  then result:=true else result:=false;\n  end;\nend."));
    const QuickFilter notMap = QuickFilters::map(false, QStringLiteral("de_dust"));
    EXPECT_EQ(notMap.name, QStringLiteral("SERVER Map is NOT de_dust"));
    EXPECT_TRUE(notMap.text.contains(
        QLatin1String("   if not(map='de_dust') then result:=true else result:=false;")));

    const QuickFilter game = QuickFilters::game(true, QStringLiteral("HL"), QStringLiteral("cstrike"));
    EXPECT_EQ(game.name, QStringLiteral("SERVER Game is HL-cstrike"));
    EXPECT_TRUE(game.text.contains(QLatin1String(
        "   if (modtype='cstrike') and (gametype='HL') then result:=true else result:=false;")));
    EXPECT_TRUE(
        QuickFilters::game(false, QStringLiteral("HL"), QStringLiteral("cstrike"))
            .text.contains(QLatin1String(
                "   if not((modtype='cstrike') and (gametype='HL')) then result:=true else result:=false;")));

    const auto rule = QuickFilters::rule(true, QStringLiteral("sv_maxrate"), QStringLiteral("20000"));
    ASSERT_TRUE(rule);
    // The rule value follows "is" with no space, and the identifier joins key and value with a
    // double underscore.
    EXPECT_EQ(rule->name, QStringLiteral("RULE sv_maxrate is20000"));
    EXPECT_TRUE(rule->text.contains(
        QLatin1String("   if (rulematch_sv_maxrate__20000) then result:=true else result:=false;")));
    const auto notRule = QuickFilters::rule(false, QStringLiteral("motd"), QStringLiteral("a b.c"));
    ASSERT_TRUE(notRule);
    // A value with a space and a dot is spelled out: "a b.c" becomes "a_space_b_fullstop_c" in
    // both the name and the rulematch identifier, and negation puts "not" in front of the value.
    EXPECT_EQ(notRule->name, QStringLiteral("RULE motd is nota_space_b_fullstop_c"));
    EXPECT_TRUE(notRule->text.contains(QLatin1String("if not(rulematch_motd__a_space_b_fullstop_c)")));

    // clean drops backslash, *, :, ?, ", <, >, | and the dot, and turns '/' into '-':
    // "a\b/c*d:e?f\"g<h>i|j.k" gives "ab-cdefghijk".
    EXPECT_EQ(QuickFilters::clean(QStringLiteral("a\\b/c*d:e?f\"g<h>i|j.k")), QStringLiteral("ab-cdefghijk"));
}

TEST(QuickFilters, GeneratedFiltersWork)
{
    Tserverdata s = test::sampleServer();
    s.map = "de_dust";
    s.gametype = "HL";
    s.modtype = "cstrike";
    // After clearing, motd is the server's only rule.
    s.rules.clear();
    // The stored value "A B.c" differs from the filter's "a b.c" only in case, yet the matching
    // filter must pass, so rule matching ignores case for this pair.
    s.addRule("motd", "A B.c");
    // SCOPED_TRACE labels every failure inside with the quick filter's name, since one lambda
    // checks all six filters.
    auto check = [&](const QuickFilter &f, bool expected) {
        SCOPED_TRACE(f.name.toStdString());
        const auto outcome = test::runFilter(f.text, s);
        EXPECT_TRUE(outcome.ok()) << outcome.error.toString().toStdString();
        EXPECT_EQ(outcome.passed, expected);
    };
    check(QuickFilters::map(true, QStringLiteral("de_dust")), true);
    check(QuickFilters::map(false, QStringLiteral("de_dust")), false);
    check(QuickFilters::game(true, QStringLiteral("HL"), QStringLiteral("cstrike")), true);
    check(QuickFilters::game(false, QStringLiteral("HL"), QStringLiteral("cstrike")), false);
    check(*QuickFilters::rule(true, QStringLiteral("motd"), QStringLiteral("a b.c")), true);
    check(*QuickFilters::rule(false, QStringLiteral("motd"), QStringLiteral("a b.c")), false);
    // The default filter text must also pass the stand-alone test compile.
    EXPECT_TRUE(FilterTestCompile::run(QuickFilters::defaultText()).passed);
}

TEST(QuickFilters, ServerTextCannotBecomeCode)
{
    // A map name chosen by a server operator stays a literal.
    Tserverdata s = test::sampleServer();
    // These quotes and parentheses would end the string literal and add an "or" if they were
    // pasted into the code unescaped.
    s.map = "x') or (true";
    const QuickFilter f = QuickFilters::map(true, s.map.toString());
    const auto outcome = test::runFilter(f.text, s);
    EXPECT_TRUE(outcome.passed); // matches its own map exactly ...
    s.map = "other";
    EXPECT_FALSE(test::runFilter(f.text, s).passed); // ... and nothing else
    // A rule that no identifier can carry gives no filter at all.
    EXPECT_FALSE(QuickFilters::rule(true, QStringLiteral("k"), QStringLiteral("a) or (true")));
    // A key containing '/' is refused in the same way.
    EXPECT_FALSE(QuickFilters::rule(true, QStringLiteral("a/b"), QStringLiteral("1")));
}

TEST(ShippedFilters, ParseAndWork)
{
    // Reads the filter files shipped in the source data folder, whose path the build passes in as
    // VANTIX_SOURCE_DATA_DIR.
    const FilterStore store(QStringLiteral(VANTIX_SOURCE_DATA_DIR));
    EXPECT_TRUE(store.names().contains(QStringLiteral("Low ping")));
    EXPECT_TRUE(store.names().contains(QStringLiteral("Not empty")));
    Tserverdata s = test::sampleServer(); // ping 42, 3 of 12 players
    // Loads a shipped filter by name, requires it to run without error, and returns whether the
    // server passed.
    auto run = [&](const QString &name) {
        const auto text = store.load(name);
        EXPECT_TRUE(text);
        const auto outcome = test::runFilter(text.value_or(QString()), s);
        EXPECT_TRUE(outcome.ok()) << outcome.error.toString().toStdString();
        return outcome.passed;
    };
    EXPECT_TRUE(run(QStringLiteral("Low ping")));
    EXPECT_TRUE(run(QStringLiteral("Not empty")));
    // With ping 250 and no players, both filters must reject the server.
    s.ping = 250;
    s.actplayers = 0;
    EXPECT_FALSE(run(QStringLiteral("Low ping")));
    EXPECT_FALSE(run(QStringLiteral("Not empty")));
    s.actplayers = 12;
    // At 12 of 12 players, with ping still 250, "Not empty" must still reject the server.
    EXPECT_FALSE(run(QStringLiteral("Not empty")));
}
