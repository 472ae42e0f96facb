// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeDpClient.h"

#include <QList>

namespace vantix::test {

namespace {

// Sequenced message header: big-endian length with flags, then the sequence.
constexpr quint32 kFlagData = 0x00010000;
// The flags share the first header word with the length, which takes the low 16 bits.
constexpr quint32 kFlagAck = 0x00020000;
constexpr quint32 kFlagEndOfMessage = 0x00080000;
constexpr char kClcStringCmd = 4;

// Writes the most significant byte first.
void appendBe32(QByteArray &out, quint32 v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.append(char((v >> s) & 0xFF));
}

// Reads four bytes big-endian from offset at; the caller must make sure at + 4 does not go past
// the end.
quint32 be32(const QByteArray &b, int at)
{
    const auto u = [&](int i) { return quint32(quint8(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

} // namespace

FakeDpClient::FakeDpClient(quint16 serverPort, QByteArray name) : FakeClient(serverPort, std::move(name))
{
    if (!m_socket.isOpen())
        return;

    QByteArray challenge;
    // Up to ten requests, waiting 300 ms for each answer.
    for (int attempt = 0; attempt < 10 && challenge.isEmpty(); ++attempt) {
        m_socket.send(kOutOfBand + "getchallenge");
        m_lastReply = m_socket.receive(300);
        // "challenge TOKEN\0..."
        if (m_lastReply.startsWith(kOutOfBand + "challenge ")) {
            // 14 is the 4-byte header plus "challenge " (10 bytes); the token ends at the first
            // NUL.
            const QByteArray rest = m_lastReply.mid(14);
            challenge = rest.left(rest.indexOf('\0'));
        }
    }
    if (challenge.isEmpty())
        return;
    bool accepted = false;
    // A reject ends the attempt at once; silence or any other reply leads to a retry.
    for (int attempt = 0; attempt < 5 && !accepted; ++attempt) {
        m_socket.send(kOutOfBand + "connect\\protocol\\darkplaces 3\\protocols\\DP7\\challenge\\" +
                      challenge);
        m_lastReply = m_socket.receive(500);
        if (m_lastReply.startsWith(kOutOfBand + "accept"))
            accepted = true;
        else if (m_lastReply.startsWith(kOutOfBand + "reject"))
            return;
    }
    if (!accepted)
        return;
    // The name command as reliable message 0, sent until the server acknowledges it.
    const QByteArray payload = QByteArray(1, kClcStringCmd) + "name \"" + m_name + "\"" + QByteArray(1, '\0');
    QByteArray message;
    // For the name "abc" the payload is 1 + 6 + 3 + 1 + 1 = 12 bytes, so the word is (8 + 12) |
    // 0x00090000 = 0x00090014. The 8 counts both header words.
    appendBe32(message, quint32(8 + payload.size()) | kFlagData | kFlagEndOfMessage);
    // Sequence number 0, the one the acknowledgement check below looks for.
    appendBe32(message, 0);
    message += payload;
    for (int attempt = 0; attempt < 10 && !m_connected; ++attempt) {
        m_socket.send(message);
        // Waits 300 ms for the first reply, then drains anything else within 50 ms. Any reply with
        // the ack flag for sequence 0 counts as acknowledgement, and the last datagram stays in
        // lastReply.
        for (QByteArray reply = m_socket.receive(300); !reply.isEmpty(); reply = m_socket.receive(50)) {
            m_lastReply = reply;
            if (reply.size() >= 8 && (be32(reply, 0) & kFlagAck) && be32(reply, 4) == 0)
                m_connected = true;
        }
    }
}

} // namespace vantix::test
