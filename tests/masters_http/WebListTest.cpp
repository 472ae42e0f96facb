// SPDX-License-Identifier: GPL-3.0-or-later
// Web server lists from menu commands: downloaded, saved and imported.
#include "HttpTestSupport.h"
#include "LocalHttpServer.h"
#include "masters/MenuCommandRunner.h"
#include "services/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// Runs the webmaster- and webmaster2- menu commands through MenuCommandRunner against a
// LocalHttpServer and checks what reaches the hooks. Harness wires clearList and addServers to a
// counter and a server vector, gives Thttp 300 ms time-outs, and installs into a temporary
// directory where the runner saves webtemp.txt or webtemp.bin. run issues one command and waits
// for listImported, whose second argument is the imported count, or -1 when the download or import
// failed.
struct Harness
{
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings = Settings::openDirectory(dir.path() + "/config", true);
    Thttp http;
    std::vector<ListFileEntry> servers;
    bool queried = false;
    int clears = 0;
    std::unique_ptr<MenuCommandRunner> runner;
    Harness()
    {
        Thttp::Options o;
        o.connectTimeoutMs = 300;
        o.idleTimeoutMs = 300;
        http.setOptions(o);
        MenuCommandRunner::Hooks h;
        h.clearList = [this] { ++clears; };
        h.addServers = [this](std::vector<ListFileEntry> &&list, bool sendQueries) {
            queried = sendQueries;
            for (auto &e : list)
                servers.push_back(std::move(e));
        };
        MenuCommandRunner::Config c;
        c.installDir = dir.path();
        runner = std::make_unique<MenuCommandRunner>(*settings, http, c, h);
    }
    // Polls up to 100 times for 50 ms, about five seconds, for exactly one listImported; it
    // returns -2 when none arrived, so a missing signal can be told apart from the runner's -1.
    int run(const QByteArray &command)
    {
        QSignalSpy imported(runner.get(), &MenuCommandRunner::listImported);
        runner->runCommand(command);
        for (int i = 0; i < 100 && imported.isEmpty(); ++i)
            imported.wait(50);
        EXPECT_EQ(imported.count(), 1);
        return imported.isEmpty() ? -2 : imported.first().at(1).toInt();
    }
};

TEST(WebLists, TextListIsSavedAndImported)
{
    LocalHttpServer server;
    const QByteArray list = "127.0.0.1:27960\r\n127.0.0.2:27961\r\n";
    server.route("/servers.txt", list);
    Harness h;
    // Two CRLF lines import as two servers: the list is cleared once, queries are requested, and
    // the downloaded text is saved byte for byte.
    EXPECT_EQ(h.run(("webmaster-" + server.url("/servers.txt") + "*Q3*").toLatin1()), 2);
    EXPECT_EQ(h.clears, 1);
    ASSERT_EQ(h.servers.size(), 2u);
    EXPECT_EQ(h.servers[0].server.ip.bytes(), "127.0.0.1");
    EXPECT_EQ(h.servers[1].server.port, 27961);
    EXPECT_TRUE(h.queried);
    QFile saved(h.dir.path() + "/webtemp.txt");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), list);
}

TEST(WebLists, BinaryListIsSavedAndImported)
{
    LocalHttpServer server;
    QByteArray list("\x7e\x41\x03\x00\x00", 5);
    list += QByteArray("\x7f\x00\x00\x01\x8c\x2b", 6); // second octet 0: skipped
    list += QByteArray("\x7f\x01\x02\x03\x8c\x2b", 6);
    server.route("/list.bin", list);
    Harness h;
    EXPECT_EQ(h.run(("webmaster2-" + server.url("/list.bin")).toLatin1()), 1);
    ASSERT_EQ(h.servers.size(), 1u);
    EXPECT_EQ(h.servers[0].server.ip.bytes(), "127.1.2.3");
    EXPECT_EQ(h.servers[0].server.port, 0x2b8c);
    EXPECT_TRUE(QFile::exists(h.dir.path() + "/webtemp.bin"));
}

TEST(WebLists, FailuresImportNothing)
{
    LocalHttpServer server;
    LocalHttpServer::Route slow;
    slow.slow = true;
    server.route("/slow", slow);
    server.route("/empty", "");
    Harness h;
    // An unrouted path, a slow route that outlasts the 300 ms time-outs, an empty body and a
    // refused port; each must report -1 for both command forms, import nothing and leave no
    // webtemp.txt behind.
    for (const QString &url : {server.url("/gone"), server.url("/slow"), server.url("/empty"),
                               QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort())}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(h.run(("webmaster-" + url).toLatin1()), -1);
        EXPECT_EQ(h.run(("webmaster2-" + url).toLatin1()), -1);
    }
    EXPECT_TRUE(h.servers.empty());
    EXPECT_FALSE(QFile::exists(h.dir.path() + "/webtemp.txt"));
}

} // namespace
