// SPDX-License-Identifier: GPL-3.0-or-later
#include "GameServers.h"

#include "QuakeMaps.h"
#include "QuakeProgs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vantix::test {

namespace {

// Fixed install locations; the launch closures run and link these exact paths, and ktx is checked
// with QFile::exists at exactly this path.
const QString kMvdsv = QStringLiteral("/usr/games/mvdsv");
const QString kKtxProgs = QStringLiteral("/usr/lib/quakeworld/ktx/qwprogs.so");
const QString kIoq3ded = QStringLiteral("/usr/lib/ioquake3/ioq3ded");
const QString kBaseq3Game = QStringLiteral("/usr/lib/ioquake3/baseq3/qagamex86_64.so");
const QString kDarkplaces = QStringLiteral("/usr/games/darkplaces-server");

// Creates the parent folders first, then returns true only when the file opened and every byte was
// written; an empty byte array gives an empty file and true.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Built from pointer and length rather than as a C string, so the zero bytes inside the generated
// BSP and progs data are kept.
QByteArray fromStd(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

// Reports the first thing missing, checking the server program before the game code; an empty
// string means both are present.
QString mvdsvMissing()
{
    if (installedProgram(kMvdsv).isEmpty())
        return QStringLiteral("mvdsv is not installed (Debian package mvdsv)");
    if (!QFile::exists(kKtxProgs))
        return QStringLiteral("%1 is missing (Debian package ktx)").arg(kKtxProgs);
    return {};
}

RealServer::Prepare mvdsvLaunch(const QByteArray &hostname, int maxClients, int maxSpectators)
{
    // Captures by value so the hostname and limits outlive this call; when run with a folder and
    // port, the closure lays out id1/maps/start.bsp and a ktx folder whose qwprogs.so is a
    // symbolic link to the installed game code.
    return [=](const QString &folder, quint16 port) {
        writeFile(folder + QStringLiteral("/id1/maps/start.bsp"), fromStd(quake1Bsp("vantix test floor")));
        QDir().mkpath(folder + QStringLiteral("/ktx"));
        QFile::link(kKtxProgs, folder + QStringLiteral("/ktx/qwprogs.so"));
        // For example maxClients 8 and maxSpectators 2 give the lines "maxclients 8" and
        // "maxspectators 2"; the hostname goes between the quotes unchanged.
        const QByteArray config = "hostname \"" + hostname +
                                  "\"\n"
                                  "sv_progtype 1\n"
                                  "sv_progsname qwprogs\n"
                                  "maxclients " +
                                  QByteArray::number(maxClients) + "\nmaxspectators " +
                                  QByteArray::number(maxSpectators) +
                                  "\n"
                                  "deathmatch 1\n"
                                  "timeout 65\n"
                                  "map start\n";
        writeFile(folder + QStringLiteral("/ktx/server.cfg"), config);
        // Points the server at the prepared folder as base directory with ktx as the game, bound
        // to loopback on the given port.
        return RealServer::Launch{kMvdsv,
                                  {QStringLiteral("-basedir"), folder, QStringLiteral("-game"),
                                   QStringLiteral("ktx"), QStringLiteral("-ip"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("-port"), QString::number(port)},
                                  QByteArray("\xFF\xFF\xFF\xFFstatus\n")};
    };
}

QString ioq3Missing()
{
    if (installedProgram(kIoq3ded).isEmpty())
        return QStringLiteral("%1 is missing (Debian package ioquake3-server)").arg(kIoq3ded);
    if (!QFile::exists(kBaseq3Game))
        return QStringLiteral("%1 is missing (Debian package ioquake3-server)").arg(kBaseq3Game);
    return {};
}

RealServer::Prepare ioq3Launch(const QString &hostname, int maxClients)
{
    // Lays out base/vantix with a default.cfg, the floor map and a symbolic link to the native
    // game module, plus an empty home folder for fs_homepath.
    return [=](const QString &folder, quint16 port) {
        // Any game folder name but "baseq3" keeps the engine from demanding
        // the retail pak files; the game module and map are loose files.
        const QString game = folder + QStringLiteral("/base/vantix");
        writeFile(game + QStringLiteral("/default.cfg"), "// generated for loopback tests\n");
        writeFile(game + QStringLiteral("/maps/floor.bsp"), fromStd(quake3Bsp("vantix test floor")));
        QFile::link(kBaseq3Game, game + QStringLiteral("/qagamex86_64.so"));
        QDir().mkpath(folder + QStringLiteral("/home"));
        QStringList args;
        // Appends each setting as the three arguments +set, name and value, in call order.
        const auto set = [&args](const char *name, const QString &value) {
            args << QStringLiteral("+set") << QString::fromLatin1(name) << value;
        };
        set("dedicated", QStringLiteral("1")); // LAN: no heartbeats
        set("com_basegame", QStringLiteral("vantix"));
        set("fs_basepath", folder + QStringLiteral("/base"));
        set("fs_homepath", folder + QStringLiteral("/home"));
        set("net_enabled", QStringLiteral("1")); // IPv4 only
        set("net_ip", QStringLiteral("127.0.0.1"));
        set("net_port", QString::number(port));
        set("vm_game", QStringLiteral("0")); // the native module Debian ships
        set("bot_enable", QStringLiteral("0"));
        set("sv_hostname", hostname);
        set("sv_maxclients", QString::number(maxClients));
        // Sets sv_master1 through sv_master5 to empty values; the qPrintable buffer lasts until
        // the end of the statement, which is long enough because set copies the name immediately.
        for (int i = 1; i <= 5; ++i)
            set(qPrintable(QStringLiteral("sv_master%1").arg(i)), QString());
        args << QStringLiteral("+map") << QStringLiteral("floor");
        return RealServer::Launch{kIoq3ded, args, QByteArray("\xFF\xFF\xFF\xFFgetinfo probe")};
    };
}

QString darkplacesMissing()
{
    if (installedProgram(kDarkplaces).isEmpty())
        return QStringLiteral("%1 is missing (Debian package darkplaces-server)").arg(kDarkplaces);
    return {};
}

RealServer::Prepare darkplacesLaunch(const QString &hostname, int maxPlayers)
{
    // Writes the map and a progs.dat made only of empty functions into id1 under the folder passed
    // with -basedir.
    return [=](const QString &folder, quint16 port) {
        writeFile(folder + QStringLiteral("/id1/maps/start.bsp"), fromStd(quake1Bsp("vantix test floor")));
        writeFile(folder + QStringLiteral("/id1/progs.dat"), fromStd(quake1EmptyProgs()));
        // Unlike the ioq3 helper, each setting becomes two arguments, "+name" and the value, e.g.
        // port 27500 gives "+port" "27500".
        const auto set = [](const char *name, const QString &value) {
            return QStringList{QStringLiteral("+") + QString::fromLatin1(name), value};
        };
        QStringList args{QStringLiteral("-basedir"), folder};
        args << set("net_address", QStringLiteral("127.0.0.1"))
             << set("net_address_ipv6", QStringLiteral("::1")) << set("port", QString::number(port))
             << set("sv_public", QStringLiteral("0"))
             // The engine ignores a second query or connect from one address
             // within these times; the tests ask several times and connect two clients.
             << set("net_getstatusfloodblockingtimeout", QStringLiteral("0"))
             << set("net_challengefloodblockingtimeout", QStringLiteral("0"))
             << set("net_connectfloodblockingtimeout", QStringLiteral("0")) << set("hostname", hostname)
             << set("maxplayers", QString::number(maxPlayers)) << set("map", QStringLiteral("start"));
        // It keeps its configuration under $HOME.
        return RealServer::Launch{kDarkplaces,
                                  args,
                                  QByteArray("\xFF\xFF\xFF\xFFgetinfo probe"),
                                  {QStringLiteral("HOME=") + folder}};
    };
}

} // namespace vantix::test
