// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace vantix::test {

// The out-of-band header of connectionless Quake datagrams.
inline const QByteArray kOutOfBand("\xFF\xFF\xFF\xFF", 4);

// A fake game client's UDP socket: sent from kFakeClientAddress, connected to
// a server on 127.0.0.1, so that only that server's datagrams come in.
// Closed when destroyed.
class FakeClientSocket
{
public:
    explicit FakeClientSocket(quint16 serverPort);
    ~FakeClientSocket();
    FakeClientSocket(const FakeClientSocket &) = delete;
    FakeClientSocket &operator=(const FakeClientSocket &) = delete;

    // Bound and connected.
    bool isOpen() const { return m_open; }
    void send(const QByteArray &bytes) const;
    // Waits up to timeoutMs for one datagram; empty on time-out.
    QByteArray receive(int timeoutMs) const;

private:
    int m_fd = -1;
    bool m_open = false;
};

} // namespace vantix::test
