// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClientSocket.h"

#include <QByteArray>

#include <utility>

namespace vantix::test {

// What every fake game client keeps: its socket to the server, the name it
// joins with, whether the server took it, and the server's last answer.
class FakeClient
{
public:
    // Accepted by the server (each client says what that takes).
    bool connected() const { return m_connected; }
    const QByteArray &name() const { return m_name; }
    // What the server answered last (a refusal says why).
    const QByteArray &lastReply() const { return m_lastReply; }

protected:
    FakeClient(quint16 serverPort, QByteArray name) : m_socket(serverPort), m_name(std::move(name)) {}
    ~FakeClient() = default;

    FakeClientSocket m_socket;
    QByteArray m_name;
    QByteArray m_lastReply;
    bool m_connected = false;
};

} // namespace vantix::test
