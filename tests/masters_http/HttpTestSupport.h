// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/Thttp.h"
#include "services/DebugLog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStringList>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

namespace vantix::test {

// Every debug line written while it lives.
class LogCapture
{
public:
    // Each DebugLog line is stored as "level|text", for example level 2 gives "2|…", so contains()
    // can match on the level and the text together.
    LogCapture()
    {
        m_connection =
            QObject::connect(&DebugLog::instance(), &DebugLog::line, [this](int level, const QString &text) {
                lines << QStringLiteral("%1|%2").arg(level).arg(text);
            });
    }
    // The lambda captures this, and the DebugLog singleton outlives the capture, so the connection
    // must be cut here.
    ~LogCapture() { QObject::disconnect(m_connection); }
    bool contains(const QString &part) const
    {
        for (const QString &l : lines)
            if (l.contains(part))
                return true;
        return false;
    }
    QStringList lines;

private:
    QMetaObject::Connection m_connection;
};

// Runs the event loop until the transfer's result arrives (or 10 s pass).
inline Thttpmessage waitResult(Thttp &http, QSignalSpy &spy, quint64 id)
{
    QElapsedTimer clock;
    clock.start();
    // Every pass rescans all signals recorded so far, so results for other transfer ids are
    // skipped. After 10 s it reports a test failure and returns a default-constructed message.
    while (clock.elapsed() < 10000) {
        for (const QList<QVariant> &args : spy) {
            const auto m = args.at(0).value<Thttpmessage>();
            if (m.id == id)
                return m;
        }
        spy.wait(50);
    }
    Q_UNUSED(http);
    ADD_FAILURE() << "no result for transfer " << id;
    return {};
}

// A loopback port nothing listens on.
inline quint16 closedPort()
{
    // Port 0 makes the system pick a free port; once the server closes, connections to that port
    // are refused, which the tests use as an unreachable service.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

} // namespace vantix::test
