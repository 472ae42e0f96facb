// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClientSocket.h"

#include <QByteArray>

#include <thread>

namespace vantix::test {

// The smallest QuakeWorld client that makes a server list a player: it asks
// for a challenge, connects with its user info and then acknowledges the
// server's stream ten times a second (never spawning), so the server keeps
// it in its status reply. Loopback only; it drops itself when destroyed.
class FakeQwClient
{
public:
    // name and team are sent as raw bytes (QuakeWorld text is 8-bit).
    FakeQwClient(quint16 serverPort, QByteArray name, QByteArray team, bool spectator);
    ~FakeQwClient();
    FakeQwClient(const FakeQwClient &) = delete;
    FakeQwClient &operator=(const FakeQwClient &) = delete;

    // True once the server accepted the connection (bounded wait, a few seconds).
    bool connected() const { return m_connected; }
    const QByteArray &name() const { return m_name; }
    // What the server answered last (a refusal says why).
    const QByteArray &lastReply() const { return m_lastReply; }

private:
    bool handshake();
    void idle(std::stop_token stop);
    void sendSequenced(const QByteArray &payload);

    FakeClientSocket m_socket;
    QByteArray m_name;
    QByteArray m_team;
    QByteArray m_lastReply;
    bool m_spectator;
    bool m_connected = false;
    quint16 m_qport;
    quint32 m_outgoing = 0;
    quint32 m_incoming = 0;
    quint32 m_incomingReliable = 0;
    std::jthread m_thread;
};

} // namespace vantix::test
