// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClientSocket.h"

#include <QByteArray>

namespace vantix::test {

// Joins a Quake 3 server on loopback the way a game client starts to: it
// gets a challenge and sends the Huffman-coded "connect" with its user info
// (legacy protocol 68). It then stays silent, so the server keeps it in the
// connected state and lists it in its status until the server stops.
class FakeQ3Client
{
public:
    FakeQ3Client(quint16 serverPort, QByteArray name);
    ~FakeQ3Client();
    FakeQ3Client(const FakeQ3Client &) = delete;
    FakeQ3Client &operator=(const FakeQ3Client &) = delete;

    bool connected() const { return m_connected; }
    const QByteArray &name() const { return m_name; }
    // What the server answered last (a refusal says why).
    const QByteArray &lastReply() const { return m_lastReply; }

private:
    FakeClientSocket m_socket;
    QByteArray m_name;
    QByteArray m_lastReply;
    bool m_connected = false;
};

} // namespace vantix::test
