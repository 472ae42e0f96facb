// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClient.h"

#include <QByteArray>

#include <thread>

namespace vantix::test {

// The smallest QuakeWorld client that makes a server list a player: it asks
// for a challenge, connects with its user info and then acknowledges the
// server's stream ten times a second (never spawning), so the server keeps
// it in its status reply. Loopback only; it drops itself when destroyed.
class FakeQwClient : public FakeClient
{
public:
    // name and team are sent as raw bytes (QuakeWorld text is 8-bit).
    // connected(): the server accepted the connection (bounded wait, a few seconds).
    FakeQwClient(quint16 serverPort, QByteArray name, QByteArray team, bool spectator);
    ~FakeQwClient();
    FakeQwClient(const FakeQwClient &) = delete;
    FakeQwClient &operator=(const FakeQwClient &) = delete;

private:
    bool handshake();
    void idle(std::stop_token stop);
    void sendSequenced(const QByteArray &payload);

    QByteArray m_team;
    bool m_spectator;
    quint16 m_qport;
    quint32 m_outgoing = 0;
    quint32 m_incoming = 0;
    quint32 m_incomingReliable = 0;
    std::jthread m_thread;
};

} // namespace vantix::test
