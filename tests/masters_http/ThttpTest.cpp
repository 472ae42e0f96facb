// SPDX-License-Identifier: GPL-3.0-or-later
// The HTTP client against a local server: results, failures and time-outs.
#include "HttpTestSupport.h"
#include "LocalHttpServer.h"
#include "masters/HttpProxySettings.h"
#include "services/Settings.h"

#include <QFile>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;
using namespace vantix::test;

namespace {

// Exercises Thttp against a LocalHttpServer on the loopback interface. Each test starts a request
// with get_text, get_bytes or request, which return an id, and waitResult pairs that id with the
// Thttpmessage carried by the finished signal. Text downloads arrive split into lines, byte
// downloads also emit HttpProgressReport values through progress, and the failure tests check that
// slow, broken, stalled, refused, non-web and oversized requests end in one unsuccessful message.
// quickOptions shortens connect and idle time-outs to 300 ms so the failure cases finish quickly.
// The last tests turn proxy settings into a QNetworkProxy.
Thttp::Options quickOptions()
{
    Thttp::Options o;
    o.connectTimeoutMs = 300;
    o.idleTimeoutMs = 300;
    return o;
}

TEST(Thttp, TextListArrivesAsLines)
{
    LocalHttpServer server;
    // The body mixes CRLF and LF endings; the expected lines have both terminators stripped and no
    // empty line after the final newline.
    server.route("/list.txt", "1.2.3.4:27960\r\n5.6.7.8:27961\n");
    Thttp http;
    // The spy is connected before the request starts, because QSignalSpy records only signals
    // emitted after it exists.
    QSignalSpy spy(&http, &Thttp::finished);
    // Captured lines are compared as level, a bar, then the text, as in the two expectations
    // below.
    LogCapture log;
    const quint64 id = http.get_text(server.url("/list.txt"));
    const Thttpmessage m = waitResult(http, spy, id);
    EXPECT_TRUE(m.success);
    EXPECT_EQ(m.status, 200);
    EXPECT_EQ(m.kind, "TEXT");
    EXPECT_EQ(m.lines, (QList<QByteArray>{"1.2.3.4:27960", "5.6.7.8:27961"}));
    EXPECT_TRUE(log.contains("2|HTTP attempting GET of url " + server.url("/list.txt")));
    EXPECT_TRUE(log.contains("10|HTTP finished"));
    // A runningCount of 0 shows that the finished request no longer counts as running.
    EXPECT_EQ(http.runningCount(), 0);
}

TEST(Thttp, BlanksInTextAddressesBecomeDots)
{
    LocalHttpServer server;
    server.route("/a.b.txt", "x\n");
    Thttp http;
    QSignalSpy spy(&http, &Thttp::finished);
    // The request asks for "/a b.txt" while only "/a.b.txt" is routed; success and the single
    // recorded path "/a.b.txt" show the blank was sent as a dot.
    const Thttpmessage m = waitResult(http, spy, http.get_text(server.url("/a b.txt")));
    EXPECT_TRUE(m.success);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first(), "/a.b.txt");
}

TEST(Thttp, NodisplayAddressesAreQuietOutsideDebugMode)
{
    LocalHttpServer server;
    server.route("/nodisplay.txt", "x\n");
    Thttp http;
    QSignalSpy spy(&http, &Thttp::finished);
    QSignalSpy progress(&http, &Thttp::progress);
    LogCapture log;
    // Debug mode is switched off explicitly so the quiet check does not depend on whatever state
    // the shared DebugLog instance holds.
    DebugLog::instance().setDebugMode(false);
    EXPECT_TRUE(waitResult(http, spy, http.get_text(server.url("/nodisplay.txt"))).success);
    // With the nodisplay path and debug mode off, neither log lines nor progress reports may
    // appear; on failure the joined log is printed.
    EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
    EXPECT_EQ(progress.count(), 0);
}

TEST(Thttp, ProgressReportsEndHidden)
{
    LocalHttpServer server;
    // 200000 bytes so that there are several reports: one at the start, at least one with the full
    // count, and a final one.
    server.route("/big.bin", QByteArray(200000, 'x'));
    Thttp http;
    QSignalSpy spy(&http, &Thttp::finished);
    QSignalSpy progress(&http, &Thttp::progress);
    EXPECT_TRUE(waitResult(http, spy, http.get_bytes(server.url("/big.bin"))).success);
    // At least the start report and the final hiding report are needed; the report just before the
    // last must already show 200000 of 200000 bytes.
    ASSERT_GE(progress.count(), 2);
    const auto first = progress.first().at(0).value<HttpProgressReport>();
    EXPECT_EQ(first.progressKind, 1);
    EXPECT_EQ(first.title, "HTTP transfer");
    EXPECT_EQ(first.lines, QStringList{"Starting Transfer of 200000 bytes"});
    const auto last = progress.last().at(0).value<HttpProgressReport>();
    // The last report has shown set to false, which closes the progress display instead of adding
    // text.
    EXPECT_FALSE(last.shown);
    const auto before = progress.at(progress.count() - 2).at(0).value<HttpProgressReport>();
    EXPECT_EQ(before.lines, QStringList{"Transferred 200000 bytes of 200000 bytes"});
}

TEST(Thttp, ServiceKindsReportToTheirAlerts)
{
    LocalHttpServer server;
    server.route("/menu.php", "object a: TTBXSubmenuItem\nend\n");
    Thttp http;
    QSignalSpy spy(&http, &Thttp::finished);
    QSignalSpy progress(&http, &Thttp::progress);
    // The GETMENU kind passed to request reports with progressKind 3 and the title "Beginning
    // Transfer", unlike plain transfers, which use kind 1 and "HTTP transfer".
    EXPECT_TRUE(waitResult(http, spy, http.request(server.url("/menu.php"), "GETMENU")).success);
    ASSERT_GE(progress.count(), 2);
    const auto first = progress.first().at(0).value<HttpProgressReport>();
    EXPECT_EQ(first.progressKind, 3);
    EXPECT_EQ(first.title, "Beginning Transfer");
    EXPECT_FALSE(progress.last().at(0).value<HttpProgressReport>().shown);
}

// One failure scenario; name is both the routed path and the trace label, and timedOut and status
// are what the resulting message must carry.
struct FailureCase
{
    const char *name;
    LocalHttpServer::Route route;
    bool timedOut;
    int status;
};

TEST(Thttp, FailuresEndWithOneResult)
{
    LocalHttpServer::Route slow;
    slow.slow = true;
    LocalHttpServer::Route broken;
    broken.broken = true;
    LocalHttpServer::Route stall;
    stall.stall = true;
    stall.body = "half";
    LocalHttpServer::Route gone;
    gone.status = 404;
    gone.body = "gone";
    LocalHttpServer::Route error;
    error.status = 500;
    // Expected outcomes: a slow route times out with no status, a broken connection fails without
    // a time-out, a stalled body times out after status 200 was already received, and 404 and 500
    // fail with their status and no time-out.
    const FailureCase cases[] = {
        {"/slow", slow, true, 0},    {"/broken", broken, false, 0}, {"/stall", stall, true, 200},
        {"/gone", gone, false, 404}, {"/error", error, false, 500},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server, client and log capture for each case, so no request or log line from an
        // earlier case carries over.
        LocalHttpServer server;
        server.route(c.name, c.route);
        Thttp http;
        // The 300 ms time-outs keep the slow and stall cases short.
        http.setOptions(quickOptions());
        QSignalSpy spy(&http, &Thttp::finished);
        LogCapture log;
        const Thttpmessage m = waitResult(http, spy, http.get_text(server.url(c.name)));
        EXPECT_FALSE(m.success);
        EXPECT_EQ(m.timedOut, c.timedOut) << m.errorString.toStdString();
        EXPECT_EQ(m.status, c.status);
        // A failed message carries no lines, even for the 404 route, which does send a body.
        EXPECT_TRUE(m.lines.isEmpty());
        EXPECT_FALSE(m.errorString.isEmpty());
        EXPECT_TRUE(log.contains("1|HTTP response : "));
        // Only the 404 case may log the "no longer exists" text.
        EXPECT_EQ(log.contains("no longer exists"), c.status == 404);
        // Waits another 100 ms so that a second finished signal for the same request would be
        // counted and fail the check.
        spy.wait(100);
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST(Thttp, ClosedPortFailsAtOnce)
{
    Thttp http;
    QSignalSpy spy(&http, &Thttp::finished);
    // The port from closedPort must refuse the connection, since timedOut has to be false; the
    // failed message still carries the GETUPDATES kind.
    const Thttpmessage m = waitResult(
        http, spy, http.request(QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort()), "GETUPDATES"));
    EXPECT_FALSE(m.success);
    EXPECT_EQ(m.kind, "GETUPDATES");
    EXPECT_FALSE(m.timedOut);
}

TEST(Thttp, OnlyWebAddressesAreFetched)
{
    Thttp http;
    QSignalSpy spy(&http, &Thttp::finished);
    // A file URL, an FTP URL, text that is not a URL, and an http URL with no host; each must fail
    // with a body starting "Not a web address".
    for (const char *url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "not a url", "http://"}) {
        SCOPED_TRACE(url);
        const Thttpmessage m = waitResult(http, spy, http.get_bytes(QString::fromLatin1(url)));
        EXPECT_FALSE(m.success);
        EXPECT_TRUE(m.body.startsWith("Not a web address")) << m.body.toStdString();
    }
}

TEST(Thttp, OversizedRepliesAreCutOff)
{
    LocalHttpServer server;
    server.route("/huge", QByteArray(100000, 'y'));
    Thttp http;
    Thttp::Options o;
    // A 1000-byte limit against a 100000-byte reply: the download fails without a time-out, and
    // the error text names the limit.
    o.maxBytes = 1000;
    http.setOptions(o);
    QSignalSpy spy(&http, &Thttp::finished);
    const Thttpmessage m = waitResult(http, spy, http.get_bytes(server.url("/huge")));
    EXPECT_FALSE(m.success);
    EXPECT_FALSE(m.timedOut);
    EXPECT_TRUE(m.errorString.contains("larger than 1000"));
}

TEST(Thttp, ProxyComesFromTheSettings)
{
    HttpProxySettings p;
    // A default HttpProxySettings gives NoProxy; once enabled with a host and a nonzero port it
    // gives an HttpProxy that carries the user and password.
    EXPECT_EQ(p.toProxy().type(), QNetworkProxy::NoProxy);
    p.enabled = true;
    p.host = "127.0.0.1";
    p.port = 3128;
    p.user = "me";
    p.password = "secret";
    const QNetworkProxy proxy = p.toProxy();
    EXPECT_EQ(proxy.type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(proxy.port(), 3128);
    EXPECT_EQ(proxy.user(), "me");
    EXPECT_EQ(proxy.password(), "secret");
    // Port 0 turns it back into NoProxy even though enabled is still true.
    p.port = 0;
    EXPECT_EQ(p.toProxy().type(), QNetworkProxy::NoProxy);
}

} // namespace

namespace {

TEST(Thttp, ProxyPasswordComesFromTheSecretStore)
{
    QTemporaryDir dir;
    auto settings = Settings::openDirectory(dir.path(), true);
    settings->setBoolean(SettingKey::httpproxy_enable, true);
    settings->setString(SettingKey::httpproxy_server, "127.0.0.1");
    settings->setInteger(SettingKey::httpproxy_port, 3128);
    settings->setString(SettingKey::httpproxy_user, "me");
    // The password goes in through the same setString call as the other proxy keys, yet
    // fromSettings must read it back and it must not appear quoted in settings.json.
    settings->setString(SettingKey::httpproxy_pass, "pw");
    const HttpProxySettings p = HttpProxySettings::fromSettings(*settings);
    EXPECT_EQ(p.password, "pw");
    EXPECT_EQ(p.toProxy().type(), QNetworkProxy::HttpProxy);
    // Not in the settings file.
    QFile file(settings->directory() + "/settings.json");
    // If settings.json cannot be opened, the check is skipped, because the password cannot be in a
    // file that does not exist.
    if (file.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(file.readAll().contains("\"pw\""));
    }
    Thttp http;
    // This only requires that applying the settings to a Thttp runs; no proxy use is checked.
    http.applyProxySettings(*settings);
}

} // namespace
