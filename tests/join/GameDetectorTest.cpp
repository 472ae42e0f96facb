// SPDX-License-Identifier: GPL-3.0-or-later
#include "join/GameDetector.h"
#include "join/SteamLibrary.h"
#include "join/WineRegistry.h"
#include "services/DebugLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Creates missing parent folders, then writes the bytes. With executable set it adds owner execute
// permission. An ASSERT failure here returns only from this helper, not from the test.
void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    if (executable)
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// One game-list line of sixteen fields joined by byte 0xFF. It holds the name, code, an empty
// field, small and large icon, and the setting key exe_<name>. Then come the parameters, Steam app
// id and port list, followed by the registry hive, key and value, the executable name(s) and the
// detection kind.
QByteArray game(const QByteArray &name, const QByteArray &kind, const QByteArray &exeFile,
                const QByteArray &hive = {}, const QByteArray &key = {}, const QByteArray &value = {},
                const QByteArray &appId = {})
{
    return QList<QByteArray>{name,  "Q3", "", "1",  "7", "exe_" + name, "par",   appId,
                             ",1,", "",   "", hive, key, value,         exeFile, kind}
        .join(char(0xFF));
}

// A home with a Wine prefix, a PATH folder and two Steam libraries.
class FakeHome
{
public:
    // Sets up two PATH folders, where ioquake3 and etl are executable but openarena is not. It
    // adds a Wine prefix whose dosdevices/c: link points back to drive_c and holds four game
    // executables. It also adds two Steam libraries, the second holding hl.sh.
    FakeHome()
    {
        const QString h = home.path();
        writeFile(h + "/bin/ioquake3", "#!/bin/sh\n", true);
        writeFile(h + "/bin/openarena", "not executable\n");
        writeFile(h + "/games/etl", "#!/bin/sh\n", true);

        const QString wine = h + "/.wine";
        QDir().mkpath(wine + "/drive_c");
        QDir().mkpath(wine + "/dosdevices");
        QFile::link("../drive_c", wine + "/dosdevices/c:");
        writeFile(wine + "/drive_c/Games/CoD2/CoD2MP_s.exe", "MZ");
        writeFile(wine + "/drive_c/users/me/CoD2/CoD2MP_s.exe", "MZ");
        writeFile(wine + "/drive_c/Program Files/UT2004/System/UT2004.exe", "MZ");
        writeFile(wine + "/drive_c/Program Files (x86)/EA Games/Battlefield 1942/BF1942.exe", "MZ");
        // The keys here differ in case from the queries, and UT2004's folder is lower-cased with a
        // trailing backslash. BF1942 sits only under Wow6432Node and uses a str(2) value, and Halo
        // points at a folder with no executable. Only\Machine exists only in this hive, and
        // Escape's path climbs out of the drive.
        writeFile(wine + "/system.reg",
                  "WINE REGISTRY Version 2\n"
                  ";; All keys relative to \\\\Machine\n"
                  "\n#arch=win64\n\n"
                  "[Software\\\\Activision\\\\Call of Duty 2] 1700000000\n"
                  "#time=1d9f\n"
                  "\"InstallPath\"=\"C:\\\\Games\\\\CoD2\"\n"
                  "\"Version\"=dword:00000003\n"
                  "\n"
                  "[Software\\\\Unreal Technology\\\\Installed Apps\\\\UT2004] 1700000000\n"
                  "\"Folder\"=\"c:\\\\program files\\\\ut2004\\\\\"\n"
                  "\n"
                  "[Software\\\\Wow6432Node\\\\EA GAMES\\\\Battlefield 1942] 1700000000\n"
                  "\"GAMEDIR\"=str(2):\"C:\\\\Program Files (x86)\\\\EA Games\\\\Battlefield 1942\"\n"
                  "\n"
                  "[Software\\\\Microsoft\\\\Microsoft Games\\\\Halo] 1700000000\n"
                  "\"EXE Path\"=\"C:\\\\Games\\\\Halo\"\n"
                  "\n"
                  "[Software\\\\Only\\\\Machine] 1700000000\n"
                  "\"Dir\"=\"C:\\\\Games\\\\CoD2\"\n"
                  "\n"
                  "[Software\\\\Escape] 1700000000\n"
                  "\"Dir\"=\"C:\\\\..\\\\..\\\\..\"\n");
        // The user hive holds a second Call of Duty 2 install under the same key, so one game
        // entry can be detected twice.
        writeFile(wine + "/user.reg", "WINE REGISTRY Version 2\n"
                                      ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
                                      "[Software\\\\Activision\\\\Call of Duty 2] 1700000000\n"
                                      "\"InstallPath\"=\"C:\\\\users\\\\me\\\\CoD2\\\\\"\n");

        const QString steam = h + "/.local/share/Steam";
        const QString library = h + "/library2";
        // Library 0 is the Steam root itself and library 1 the extra folder; only library 1 gets
        // manifests.
        writeFile(steam + "/steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + steam.toUtf8() +
                      "\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"228980\"\t\t\"0\"\n\t\t}\n\t}\n\t\"1\"\n\t{"
                      "\n\t\t\"path\"\t\t\"" +
                      library.toUtf8() + "\"\n\t}\n}\n");
        writeFile(library + "/steamapps/appmanifest_10.acf",
                  "\"AppState\"\n{\n\t\"appid\"\t\t\"10\"\n\t\"name\"\t\t\"Counter-Strike\"\n"
                  "\t\"installdir\"\t\t\"Half-Life\"\n}\n");
        writeFile(library + "/steamapps/common/Half-Life/hl.sh", "#!/bin/sh\n", true);
        // App 666 names its install folder "..", and the expected results show it is not followed.
        writeFile(library + "/steamapps/appmanifest_666.acf",
                  "\"AppState\"\n{\n\t\"installdir\"\t\t\"..\"\n}\n");
    }

    GameDetectionEnvironment environment() const
    {
        GameDetectionEnvironment env;
        env.searchPath = {home.path() + "/bin", home.path() + "/games"};
        env.winePrefix = home.path() + "/.wine";
        // The first root does not exist, so detection has to carry on to the next one.
        env.steamRoots = {home.path() + "/.steam/steam", home.path() + "/.local/share/Steam"};
        return env;
    }

    QTemporaryDir home;
};

} // namespace

// Of fourteen entries only seven are found. Quake3 falls back to the second name in its list, and
// OpenArena lacks execute permission. Sneaky's relative path, Halo, UserOnly and Escape resolve to
// nothing. Lower, whose kind is lower-case, finds nothing; TF2 has no manifest; and app 666 is
// refused.
TEST(GameDetector, FindsExactlyTheInstalledGames)
{
    FakeHome fake;
    const QByteArray hklm = "HKEY_LOCAL_MACHINE";
    const QByteArray file =
        game("Quake3", "PATH", "quake3;ioquake3") + "\n" + game("OpenArena", "PATH", "openarena") + "\n" +
        game("ETL", "PATH", "etl") + "\n" + game("Sneaky", "PATH", "../bin/ioquake3") + "\n" +
        game("CoD2", "EXE", "CoD2MP_s.exe", hklm, "\\SOFTWARE\\Activision\\Call of Duty 2\\", "InstallPath") +
        "\n" +
        game("UT2004", "EXE", "System\\UT2004.exe", hklm,
             "SOFTWARE\\Unreal Technology\\Installed Apps\\UT2004", "Folder") +
        "\n" + game("BF1942", "EXE", "BF1942.exe", hklm, "SOFTWARE\\EA GAMES\\Battlefield 1942", "GAMEDIR") +
        "\n" +
        game("Halo", "EXE", "halo.exe", hklm, "SOFTWARE\\Microsoft\\Microsoft Games\\Halo", "EXE Path") +
        "\n" +
        game("UserOnly", "EXE", "CoD2MP_s.exe", "HKEY_CURRENT_USER", "Software\\Only\\Machine", "Dir") +
        "\n" + game("Escape", "EXE", "etc/passwd", hklm, "Software\\Escape", "Dir") + "\n" +
        game("Lower", "exe", "CoD2MP_s.exe", hklm, "Software\\Activision\\Call of Duty 2", "InstallPath") +
        "\n" + game("CS", "STEAM", "hl.sh;hl_linux", {}, {}, {}, "10") + "\n" +
        game("TF2", "STEAM", "hl2.sh", {}, {}, {}, "440") + "\n" +
        game("Bad manifest", "STEAM", "hl.sh", {}, {}, {}, "666") + "\n";
    const Tgamelist list = Tgamelist::parse(file);
    // A parse error would make the counts below meaningless, so it stops the test.
    ASSERT_TRUE(list.errors().isEmpty());

    QStringList writes;
    QStringList logLines;
    const auto connection =
        QObject::connect(&DebugLog::instance(), &DebugLog::line, [&](int level, const QString &text) {
            logLines << QString::number(level) + " " + text;
        });
    const GameDetectionResult result =
        GameDetector::detect(list, fake.environment(),
                             [&](const QString &key, const QString &value) { writes << key + "=" + value; });
    QObject::disconnect(connection);

    const QString h = fake.home.path();
    // Drive C paths come back through the dosdevices link, not through drive_c directly.
    const QString wine = h + "/.wine/dosdevices/c:";
    const QStringList expected = {
        "exe_Quake3=" + h + "/bin/ioquake3",
        "exe_ETL=" + h + "/games/etl",
        "exe_CoD2=" + wine + "/Games/CoD2/CoD2MP_s.exe",
        "exe_CoD2=" + wine + "/users/me/CoD2/CoD2MP_s.exe",
        "exe_UT2004=" + wine + "/Program Files/UT2004/System/UT2004.exe",
        "exe_BF1942=" + wine + "/Program Files (x86)/EA Games/Battlefield 1942/BF1942.exe",
        "exe_CS=" + h + "/library2/steamapps/common/Half-Life/hl.sh",
    };
    // CoD2 appears twice, machine hive then user hive, each resolved to its own folder. UT2004's
    // lower-cased registry folder resolves to the Program Files/UT2004 spelling on disk.
    EXPECT_EQ(writes, expected);
    ASSERT_EQ(result.games.size(), 7);
    EXPECT_EQ(result.games.at(2).source, "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(result.games.at(3).source, "HKEY_CURRENT_USER");
    EXPECT_EQ(result.games.at(3).name, "CoD2");
    // The large icon comes from field five of the game line, which is 7 for every entry built by
    // game().
    EXPECT_EQ(result.games.at(3).largeIcon, 7);
    EXPECT_EQ(result.games.at(6).source, "Steam");
    EXPECT_EQ(result.summary, GameDetector::kSomeFound);
    EXPECT_TRUE(logLines.contains("0 Game detected : Quake3 at " + h + "/bin/ioquake3"));
    // Each find is logged at level 0, and the closing count is logged at level 2 as the very last
    // line.
    EXPECT_EQ(logLines.last(), "2 Game detection finished - found 7 game registry entries");
}

// With no game files, no prefix and no Steam root, nothing is written and the summary switches to
// kNoneFound.
TEST(GameDetector, NothingInstalledSaysSo)
{
    QTemporaryDir empty;
    GameDetectionEnvironment env;
    env.searchPath = {empty.path()};
    env.winePrefix = empty.path() + "/.wine";
    env.steamRoots = {empty.path() + "/.steam/steam"};
    const Tgamelist list = Tgamelist::parse(game("Quake3", "PATH", "ioquake3"));
    int writes = 0;
    const auto result = GameDetector::detect(list, env, [&](const QString &, const QString &) { ++writes; });
    EXPECT_TRUE(result.games.isEmpty());
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(result.summary, GameDetector::kNoneFound);
}

TEST(GameDetector, EnvironmentOfAHome)
{
    // From the PATH string, the empty entry, the relative one and the repeated /usr/bin are
    // dropped, and /usr/local/games is appended.
    const auto env =
        GameDetectionEnvironment::forHome("/home/p", "/usr/bin::relative:/usr/games:/usr/bin", {});
    EXPECT_EQ(env.searchPath, (QStringList{"/usr/bin", "/usr/games", "/usr/local/games"}));
    EXPECT_EQ(env.winePrefix, "/home/p/.wine");
    EXPECT_TRUE(env.steamRoots.contains("/home/p/.local/share/Steam"));
    // A non-empty third argument replaces the default home/.wine prefix.
    EXPECT_EQ(GameDetectionEnvironment::forHome("/home/p", "", "/opt/prefix").winePrefix, "/opt/prefix");
}

TEST(WineRegistry, ReadsEscapedStringsAndDefaultValues)
{
    // The key name carries an \x escape for a non-ASCII letter. The values cover the default
    // value, escaped quotes and tab, an octal escape, a hex value continued on a second line, and
    // a string without its closing quote.
    const WineRegistry reg = WineRegistry::parse("WINE REGISTRY Version 2\n"
                                                 "[Software\\\\Test\\\\Caf\\x00e9] 1\n"
                                                 "@=\"default\"\n"
                                                 "\"Quoted\"=\"say \\\"hi\\\"\\tend\"\n"
                                                 "\"Bin\"=hex:01,02,\\\n  03\n"
                                                 "\"Unterminated\"=\"abc\n"
                                                 "\"Octal\"=\"a\\101\"\n");
    // Key lookups ignore case, including the non-ASCII letter, and both "@" and an empty name
    // reach the default value.
    EXPECT_EQ(reg.value(QString::fromUtf8("SOFTWARE\\test\\CAFÉ"), "@"), "default");
    EXPECT_EQ(reg.value(QString::fromUtf8("SOFTWARE\\test\\café"), ""), "default");
    EXPECT_EQ(reg.value(QString::fromUtf8("software\\test\\café"), "quoted"), "say \"hi\"\tend");
    // The octal escape \101 decodes to A.
    EXPECT_EQ(reg.value(QString::fromUtf8("software\\test\\café"), "Octal"), "aA");
    // Only string values are returned; the hex value and the unterminated string both give
    // nullopt.
    EXPECT_EQ(reg.value(QString::fromUtf8("software\\test\\café"), "Bin"), std::nullopt);
    EXPECT_EQ(reg.value(QString::fromUtf8("software\\test\\café"), "Unterminated"), std::nullopt);
}

TEST(WineRegistry, WindowsPathsMapIntoThePrefix)
{
    QTemporaryDir dir;
    // Only drive_c/Games/Quake3 exists, and the lookup below spells it in other case. Existing
    // folders are therefore matched without regard to case, while the missing file name is kept as
    // given.
    QDir().mkpath(dir.path() + "/drive_c/Games/Quake3");
    // No dosdevices folder: drive C still maps to drive_c.
    EXPECT_EQ(WineRegistry::toLinuxPath(dir.path(), "C:\\GAMES\\quake3\\quake3.exe"),
              dir.path() + "/drive_c/Games/Quake3/quake3.exe");
    // UNC paths, paths without a drive, and paths whose .. climbs above the drive root all give an
    // empty string.
    EXPECT_TRUE(WineRegistry::toLinuxPath(dir.path(), "\\\\server\\share\\x.exe").isEmpty());
    EXPECT_TRUE(WineRegistry::toLinuxPath(dir.path(), "games\\x.exe").isEmpty());
    EXPECT_TRUE(WineRegistry::toLinuxPath(dir.path(), "C:\\Games\\..\\..\\x").isEmpty());
    // Drives other than C map under dosdevices even though that folder does not exist.
    EXPECT_EQ(WineRegistry::toLinuxPath(dir.path(), "d:\\x.exe"), dir.path() + "/dosdevices/d:/x.exe");
}

TEST(SteamLibrary, OlderLibraryListFormat)
{
    // The older format stores the library path as a plain value. Entries come out flat, each
    // carrying its chain of enclosing keys, so TimeNextStatsReport is entry 0 and the library is
    // entry 1.
    const auto entries =
        SteamLibrary::parseKeyValues("\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\"1\"\n"
                                     "\t\"1\"\t\t\"/mnt/games/SteamLibrary\"\n}\n");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(1).path, QStringList{"LibraryFolders"});
    EXPECT_EQ(entries.at(1).key, "1");
    EXPECT_EQ(entries.at(1).value, "/mnt/games/SteamLibrary");
    // Unbalanced or cut-off input ends quietly with what was read.
    EXPECT_EQ(SteamLibrary::parseKeyValues("}}}\"a\" \"b").size(), 0);
    // The a/b pair is kept, while the key c opening a block that never closes adds nothing.
    EXPECT_EQ(SteamLibrary::parseKeyValues("\"a\" \"b\" \"c\" {").size(), 1);
}
