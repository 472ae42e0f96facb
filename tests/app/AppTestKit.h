// SPDX-License-Identifier: GPL-3.0-or-later
// What the running-program tests share: an install folder and settings store
// of their own, four free UDP ports for "-udpbase", the loopback options and
// a fake Quake 3 server answering with a captured reply.
#pragma once

#include "app/ProgramWiring.h"
#include "serverlist/gui/ServerListModel.h"
#include "services/DebugLog.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "support/TestData.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace vantix::test {

// Four consecutive UDP ports free on every address, for "-udpbase"; 0 if
// none were found.
inline int freeUdpBase()
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::AnyIPv4, 0))
            continue;
        const int base = probe.localPort();
        probe.close();
        if (base < 1024 || base > 65500)
            continue;
        std::vector<std::unique_ptr<QUdpSocket>> held;
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            held.push_back(std::make_unique<QUdpSocket>());
            ok = held.back()->bind(QHostAddress::AnyIPv4, quint16(base + i));
        }
        if (ok)
            return base;
    }
    return 0;
}

// The program on the given ports, bound to every local address, no attract timer.
inline ProgramWiring::Options loopbackOptions(int base)
{
    ProgramWiring::Options options;
    options.arguments = {QStringLiteral("-udpbase"), QString::number(base),
                         QStringLiteral("-network_interface"), QStringLiteral("-1"),
                         QStringLiteral("-notimers")};
    return options;
}

// Copies a file the program ships into installDir (under another name if given).
inline bool copyShipped(const QString &installDir, const char *name, const char *as = nullptr)
{
    const QString target = installDir + QLatin1Char('/') + QLatin1String(as ? as : name);
    QFile::remove(target);
    return QFile::copy(InstallDir::shippedDataDir() + QLatin1Char('/') + QLatin1String(name), target);
}

// A fresh program home below dir: "install" (the installdir setting, the
// shipped files named copied in) and a settings store in "settings".
// Returns the install folder.
inline QString prepareProgramHome(const QTemporaryDir &dir, std::initializer_list<const char *> shippedFiles)
{
    const QString installDir = dir.path() + QStringLiteral("/install");
    QDir().mkpath(installDir);
    Settings::installInstance(Settings::openDirectory(dir.path() + QStringLiteral("/settings"), true));
    Settings::instance().setString(SettingKey::installdir, installDir);
    for (const char *name : shippedFiles)
        copyShipped(installDir, name);
    return installDir;
}

// The server on 127.0.0.1:port is in the list and has answered (the list's
// pending updates applied first).
inline bool answeredInList(ServerListModel &model, int port)
{
    model.flushUpdates();
    const auto *node = model.find_server_node("127.0.0.1", port);
    return node && node->data.server->answered();
}

// Every debug log line written while it lives.
class LogLines
{
public:
    LogLines()
        : m_connection(QObject::connect(&DebugLog::instance(), &DebugLog::line,
                                        [this](int, const QString &text) { lines.push_back(text); }))
    {
    }
    ~LogLines() { QObject::disconnect(m_connection); }
    LogLines(const LogLines &) = delete;
    LogLines &operator=(const LogLines &) = delete;

    bool contains(const QString &text) const
    {
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    std::vector<QString> lines;

private:
    QMetaObject::Connection m_connection;
};

// A Quake 3 server on 127.0.0.1 answering "\xFF\xFF\xFF\xFFgetstatus" with
// the captured OpenArena reply (3 players, 12 slots), its host name and any
// other status value replaced.
class FakeQ3Server
{
public:
    explicit FakeQ3Server(const QByteArray &hostname)
        : m_reply(readData(QStringLiteral("captures/oa-getstatus.bin")))
    {
        setStatusValue("sv_hostname", hostname);
        m_socket.bind(QHostAddress::LocalHost, 0);
        QObject::connect(&m_socket, &QUdpSocket::readyRead, &m_socket, [this] { answer(); });
    }
    int port() const { return m_socket.localPort(); }
    bool valid() const { return !m_reply.isEmpty() && m_socket.state() == QAbstractSocket::BoundState; }
    int statusQueries() const { return m_statusQueries; }
    // Status queries per sending port (the program's four sockets differ).
    const std::map<int, int> &queriesFrom() const { return m_queriesFrom; }

    // Answers from now on with key's value replaced; a key the reply lacks
    // is left out.
    void setStatusValue(const QByteArray &key, const QByteArray &value)
    {
        // The info string is the second line: \key\value\key\value...
        const qsizetype lineStart = m_reply.indexOf('\n') + 1;
        const qsizetype lineEnd = m_reply.indexOf('\n', lineStart);
        if (lineStart <= 0 || lineEnd < 0)
            return;
        qsizetype at = lineStart;
        while (at < lineEnd && m_reply[at] == '\\') {
            const qsizetype keyEnd = m_reply.indexOf('\\', at + 1);
            if (keyEnd < 0 || keyEnd >= lineEnd)
                return;
            qsizetype valueEnd = m_reply.indexOf('\\', keyEnd + 1);
            if (valueEnd < 0 || valueEnd > lineEnd)
                valueEnd = lineEnd;
            if (m_reply.sliced(at + 1, keyEnd - at - 1) == key) {
                m_reply.replace(keyEnd + 1, valueEnd - keyEnd - 1, value);
                return;
            }
            at = valueEnd;
        }
    }

private:
    void answer()
    {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            if (d.data() != QByteArray("\xFF\xFF\xFF\xFFgetstatus"))
                continue;
            ++m_statusQueries;
            ++m_queriesFrom[d.senderPort()];
            m_socket.writeDatagram(m_reply, d.senderAddress(), quint16(d.senderPort()));
        }
    }

    QUdpSocket m_socket;
    QByteArray m_reply;
    int m_statusQueries = 0;
    std::map<int, int> m_queriesFrom;
};

} // namespace vantix::test
