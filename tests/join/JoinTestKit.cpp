// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace vantix::test {

namespace {

// Puts the FF separator between fields, the same way the parse test builds its rows.
QByteArray gameLine(const QList<QByteArray> &fields)
{
    return fields.join(char(0xFF));
}

} // namespace

JoinKit::JoinKit()
{
    m_settings = Settings::openDirectory(path(QStringLiteral("config")), true);
    // The games the launch table is about; executables are stand-ins.
    const QByteArray list = "// test games\n" +
                            gameLine({"Counter-Strike", "HL", "cstrike", "1", "2", "exe_cs", "par_cs", "",
                                      ",27015,", "", "-dev", "", "", "", "", ""}) +
                            "\n" +
                            gameLine({"Steam", "HL", "", "1", "2", "exe_steam", "par_steam", "", "", "", "",
                                      "", "", "", "", ""}) +
                            "\n" +
                            gameLine({"OpenArena", "Q3", "ioq3+oa", "3", "4", "exe_oa", "par_oa", "",
                                      ",27960,", "", "", "", "", "", "", ""}) +
                            "\n" +
                            gameLine({"Quake 3", "Q3", "", "5", "6", "exe_q3", "par_q3", "", ",27960,", "",
                                      "+set fs_game_safe 1", "", "", "", "", ""}) +
                            "\n" +
                            gameLine({"Unreal Tournament", "UT", "UT", "7", "8", "exe_ut", "par_ut", "",
                                      ",7778,", "", "", "", "", "", "", ""}) +
                            "\n" +
                            gameLine({"Battlefield 1942", "BF1942", "bf1942", "9", "10", "exe_bf", "par_bf",
                                      "", ",23000,", "", "", "", "", "", "", ""}) +
                            "\n";
    // The kit's game list is replaced with the parsed test rows, so lookups see only these six
    // games.
    m_games.replace(Tgamelist::parse(list));

    const QString cs = standIn(QStringLiteral("games/cs/hl_linux"));
    const QString oa = standIn(QStringLiteral("games/oa/openarena"));
    const QString q3 = standIn(QStringLiteral("games/q3/ioquake3"));
    const QString bf = standIn(QStringLiteral("games/bf/bf1942"));
    const QString steam = standIn(QStringLiteral("bin/steam"));
    const QString wine = standIn(QStringLiteral("bin/wine"));
    // The Windows game only needs to exist: Wine (the stand-in) runs it.
    QDir().mkpath(path(QStringLiteral("games/ut")));
    QFile ut(path(QStringLiteral("games/ut/UnrealTournament.exe")));
    // The file only needs to exist. "MZ" is all that is written to it.
    ut.open(QIODevice::WriteOnly);
    ut.write("MZ");
    ut.close();

    Settings &s = *m_settings;
    s.setRawString(QStringLiteral("exe_cs"), cs);
    s.setRawString(QStringLiteral("par_cs"), QStringLiteral("-novid +name \"My Name\""));
    s.setRawString(QStringLiteral("exe_oa"), oa);
    s.setRawString(QStringLiteral("exe_q3"), q3);
    s.setRawString(QStringLiteral("par_q3"), QStringLiteral("+set name %hostname%"));
    s.setRawString(QStringLiteral("exe_ut"), path(QStringLiteral("games/ut/UnrealTournament.exe")));
    s.setRawString(QStringLiteral("exe_bf"), bf);
    s.setRawString(QStringLiteral("par_steam"), QStringLiteral("-silent"));
    s.setString(SettingKey::steam_client, steam);
    s.setString(SettingKey::wine, wine);
    s.setBoolean(SettingKey::VX_STEAMMODE, false);
}

QString JoinKit::standIn(const QString &relative)
{
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).path());
    const QString record = path(QStringLiteral("record"));
    // The script writes its own basename, its working directory and each argument followed by \001
    // to a .tmp file, then renames it to "record". A reader therefore only ever sees a complete
    // record. The record path is placed inside single quotes.
    const QByteArray script =
        "#!/bin/sh\n"
        "out='" +
        record.toLocal8Bit() +
        "'\n"
        "{ basename \"$0\"; pwd; for a in \"$@\"; do printf '%s\\001' \"$a\"; done; } > \"$out.tmp\"\n"
        "mv \"$out.tmp\" \"$out\"\n";
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write(script);
    f.close();
    // Only the owner can read, write and run the script, and run permission is what lets the
    // launcher start it.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return file;
}

bool JoinKit::hasRecord() const
{
    return QFileInfo::exists(path(QStringLiteral("record")));
}

std::optional<Recorded> JoinKit::takeRecord(int timeoutMs)
{
    // Keeps processing events until the record file appears. It returns nullopt on timeout, and
    // also when the file cannot be opened.
    if (!QTest::qWaitFor([this] { return hasRecord(); }, timeoutMs))
        return std::nullopt;
    QFile f(path(QStringLiteral("record")));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    f.close();
    // The record is deleted once read, so hasRecord is false until the next launch writes a new
    // one.
    f.remove();
    Recorded r;
    const qsizetype first = bytes.indexOf('\n');
    const qsizetype second = bytes.indexOf('\n', first + 1);
    r.program = QString::fromLocal8Bit(bytes.left(first));
    r.workingDirectory = QString::fromLocal8Bit(bytes.mid(first + 1, second - first - 1));
    QByteArray rest = bytes.mid(second + 1);
    // Arguments are each followed by \001 (a byte no test argument holds).
    while (!rest.isEmpty()) {
        // Each pass takes the text up to the next \001 and then skips past it, so an empty
        // argument still gives an empty entry.
        const qsizetype end = rest.indexOf('\001');
        r.arguments.append(QString::fromLocal8Bit(rest.left(end)));
        rest = rest.mid(end + 1);
    }
    return r;
}

Tserverdata JoinKit::server(const char *code, const char *mod, const char *version, int port, int gameport)
{
    // A loopback server with 3 of 16 players, no reserved slots and no password, so it is free to
    // join unless a test changes these values.
    Tserverdata s;
    s.ip = "127.0.0.1";
    s.port = port;
    s.gameport = gameport;
    s.gametype = code;
    s.modtype = mod;
    s.serverver = version;
    s.hostname = "Test Server";
    s.actplayers = 3;
    s.maxplayers = 16;
    s.resplayers = 0;
    s.passworded = 0;
    return s;
}

} // namespace vantix::test
