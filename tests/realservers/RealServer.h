// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <memory>

namespace vantix::test {

// A game server from the distribution, running on a free loopback port inside
// a temporary folder for as long as this object lives. It is always stopped:
// by the destructor (TERM, then KILL), and by the kernel if the test program
// itself dies (the child gets SIGKILL when its parent goes away).
class RealServer
{
public:
    struct Launch
    {
        QString program;
        QStringList arguments;
        QByteArray probe;             // a query the server answers once it is up
        QStringList environment = {}; // "NAME=value" added to the test's own
    };
    // Fills the temporary folder and returns the command for the given port.
    using Prepare = std::function<Launch(const QString &folder, quint16 port)>;

    // Starts the server and waits (bounded) until it answers its probe.
    // Tries another port if the first one was taken in the meantime.
    // Null with a reason in *error when it never answered.
    static std::unique_ptr<RealServer> start(const Prepare &prepare, std::chrono::milliseconds wait,
                                             QString *error);

    ~RealServer();
    RealServer(const RealServer &) = delete;
    RealServer &operator=(const RealServer &) = delete;

    quint16 port() const { return m_port; }
    QString address() const;
    QString folder() const { return m_folder.path(); }
    // Everything the server printed so far (for failure messages).
    QByteArray output();

    // Sends a datagram to the server (again every 300 ms) and returns the
    // first reply, empty on time-out. It comes from kHarnessAddress: Quake 3
    // servers rate-limit queries per source address, and the harness's own
    // traffic must not use up what the tools under test are allowed.
    QByteArray ask(const QByteArray &request, std::chrono::milliseconds wait) const;

private:
    RealServer() = default;
    void stop();

    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

// Loopback source addresses, one per kind of sender (all of 127.0.0.0/8 is loopback).
inline constexpr char kHarnessAddress[] = "127.0.0.2";
inline constexpr char kFakeClientAddress[] = "127.0.0.3";
inline constexpr char kQstatAddress[] = "127.0.0.4";

// A program in PATH or at an absolute path, empty when not installed.
QString installedProgram(const QString &name);

} // namespace vantix::test
