// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeQwClient.h"

#include "FakeClientSocket.h"

#include <chrono>
#include <random>

namespace vantix::test {

namespace {

constexpr char kClcNop = 1;
constexpr char kClcStringCmd = 4;

void appendLe32(QByteArray &out, quint32 v)
{
    for (int s = 0; s < 32; s += 8)
        out.append(char((v >> s) & 0xFF));
}

} // namespace

// The qport is random in 1..65000, fixed for the client's life, and sent in the connect line and
// in every sequenced packet.
FakeQwClient::FakeQwClient(quint16 serverPort, QByteArray name, QByteArray team, bool spectator)
    : FakeClient(serverPort, std::move(name)), m_team(std::move(team)), m_spectator(spectator),
      m_qport(quint16(std::random_device{}() % 65000 + 1))
{
    if (!m_socket.isOpen())
        return;
    // The idle thread starts only after a successful handshake. Without one there is no thread,
    // and the destructor sends nothing.
    m_connected = handshake();
    if (m_connected)
        m_thread = std::jthread([this](std::stop_token stop) { idle(std::move(stop)); });
}

FakeQwClient::~FakeQwClient()
{
    if (m_thread.joinable()) {
        // The thread is stopped and joined first, so the drop message never races idle over
        // m_outgoing and the socket. The 5 bytes include the terminating NUL of "drop".
        m_thread.request_stop();
        m_thread.join();
        sendSequenced(QByteArray(1, kClcStringCmd) + QByteArray("drop", 5));
    }
}

bool FakeQwClient::handshake()
{
    QByteArray challenge;
    for (int attempt = 0; attempt < 10 && challenge.isEmpty(); ++attempt) {
        const QByteArray ask = kOutOfBand + "getchallenge\n";
        m_socket.send(ask);
        m_lastReply = m_socket.receive(300);
        // The challenge starts at byte 5, after the header and 'c', and runs up to the next NUL.
        if (m_lastReply.startsWith(kOutOfBand + 'c'))
            challenge = m_lastReply.mid(5, m_lastReply.indexOf('\0', 5) - 5);
    }
    if (challenge.isEmpty())
        return false;
    const QByteArray userinfo = "\\name\\" + m_name + "\\team\\" + m_team +
                                "\\topcolor\\4\\bottomcolor\\12\\skin\\base\\rate\\25000\\spectator\\" +
                                (m_spectator ? "1" : "0");
    // The line has the form: connect 28 <qport> <challenge> "<userinfo>", ended by a newline.
    const QByteArray connect = kOutOfBand + "connect 28 " + QByteArray::number(m_qport) + ' ' + challenge +
                               " \"" + userinfo + "\"\n";
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_socket.send(connect);
        m_lastReply = m_socket.receive(500);
        // A reply starting with 'j' accepts the client. Any other out-of-band reply is a refusal;
        // silence leads to a retry.
        if (m_lastReply.startsWith(kOutOfBand + 'j'))
            return true;
        if (m_lastReply.startsWith(kOutOfBand))
            return false; // refused, with a message
    }
    return false;
}

void FakeQwClient::sendSequenced(const QByteArray &payload)
{
    QByteArray packet;
    // The outgoing sequence is pre-incremented, so the first packet carries 1.
    appendLe32(packet, ++m_outgoing);
    // Acknowledges the newest incoming sequence, with the reliable toggle in bit 31.
    appendLe32(packet, m_incoming | (m_incomingReliable << 31));
    // The qport goes out low byte first.
    packet.append(char(m_qport & 0xFF)).append(char(m_qport >> 8));
    packet += payload;
    m_socket.send(packet);
}

void FakeQwClient::idle(std::stop_token stop)
{
    using Clock = std::chrono::steady_clock;
    // The first heartbeat is due at once.
    auto next = Clock::now();
    while (!stop.stop_requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        // The wait runs until the next heartbeat and is clamped at 0, so an overdue heartbeat
        // makes poll return at once.
        const QByteArray data = m_socket.receive(int(std::max<long long>(0, left)));
        // Only sequenced packets are read: at least 8 bytes, without the out-of-band header.
        if (data.size() >= 8 && !data.startsWith(kOutOfBand)) {
            const auto b = reinterpret_cast<const unsigned char *>(data.constData());
            const quint32 sequence =
                quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
            // Only a newer sequence is taken. A repeated or older packet would otherwise flip the
            // reliable toggle a second time.
            if ((sequence & 0x7FFFFFFF) > m_incoming) {
                m_incoming = sequence & 0x7FFFFFFF;
                if (sequence >> 31)
                    m_incomingReliable ^= 1;
            }
        }
        if (Clock::now() >= next) {
            // A no-op message every 100 ms keeps the connection alive and carries the latest
            // acknowledgement.
            sendSequenced(QByteArray(1, kClcNop));
            next = Clock::now() + std::chrono::milliseconds(100);
        }
    }
}

} // namespace vantix::test
