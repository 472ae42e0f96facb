// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FakeClientSocket.h"

#include <QByteArray>

namespace vantix::test {

// Joins a DarkPlaces server on loopback as far as the status reply needs:
// challenge, "connect" (protocol "darkplaces 3"), then one reliable message
// with the "name" command. It never spawns; the server lists it with its
// name until the server stops.
class FakeDpClient
{
public:
    FakeDpClient(quint16 serverPort, QByteArray name);
    ~FakeDpClient();
    FakeDpClient(const FakeDpClient &) = delete;
    FakeDpClient &operator=(const FakeDpClient &) = delete;

    // Accepted, and the name message acknowledged.
    bool connected() const { return m_connected; }
    const QByteArray &name() const { return m_name; }
    const QByteArray &lastReply() const { return m_lastReply; }

private:
    FakeClientSocket m_socket;
    QByteArray m_name;
    QByteArray m_lastReply;
    bool m_connected = false;
};

} // namespace vantix::test
