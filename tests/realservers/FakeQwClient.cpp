// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeQwClient.h"

#include "RealServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>

namespace vantix::test {

namespace {

const QByteArray kOutOfBand("\xFF\xFF\xFF\xFF", 4);
constexpr char kClcNop = 1;
constexpr char kClcStringCmd = 4;

// Waits up to timeoutMs for one datagram; empty on time-out.
QByteArray receive(int socket, int timeoutMs)
{
    pollfd fd{socket, POLLIN, 0};
    if (::poll(&fd, 1, timeoutMs) <= 0)
        return {};
    QByteArray data(65536, '\0');
    const ssize_t n = ::recv(socket, data.data(), size_t(data.size()), 0);
    if (n < 0)
        return {};
    data.truncate(int(n));
    return data;
}

void appendLe32(QByteArray &out, quint32 v)
{
    for (int s = 0; s < 32; s += 8)
        out.append(char((v >> s) & 0xFF));
}

} // namespace

FakeQwClient::FakeQwClient(quint16 serverPort, QByteArray name, QByteArray team, bool spectator)
    : m_serverPort(serverPort), m_name(std::move(name)), m_team(std::move(team)), m_spectator(spectator),
      m_qport(quint16(std::random_device{}() % 65000 + 1))
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
        return;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, kFakeClientAddress, &local.sin_addr);
    if (::bind(m_socket, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0)
        return;
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(m_serverPort);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&server), sizeof server) != 0)
        return;
    m_connected = handshake();
    if (m_connected)
        m_thread = std::jthread([this](std::stop_token stop) { idle(std::move(stop)); });
}

FakeQwClient::~FakeQwClient()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        m_thread.join();
        sendSequenced(QByteArray(1, kClcStringCmd) + QByteArray("drop", 5));
    }
    if (m_socket >= 0)
        ::close(m_socket);
}

bool FakeQwClient::handshake()
{
    QByteArray challenge;
    for (int attempt = 0; attempt < 10 && challenge.isEmpty(); ++attempt) {
        const QByteArray ask = kOutOfBand + "getchallenge\n";
        ::send(m_socket, ask.constData(), size_t(ask.size()), 0);
        m_lastReply = receive(m_socket, 300);
        if (m_lastReply.startsWith(kOutOfBand + 'c'))
            challenge = m_lastReply.mid(5, m_lastReply.indexOf('\0', 5) - 5);
    }
    if (challenge.isEmpty())
        return false;
    const QByteArray userinfo = "\\name\\" + m_name + "\\team\\" + m_team +
                                "\\topcolor\\4\\bottomcolor\\12\\skin\\base\\rate\\25000\\spectator\\" +
                                (m_spectator ? "1" : "0");
    const QByteArray connect = kOutOfBand + "connect 28 " + QByteArray::number(m_qport) + ' ' + challenge +
                               " \"" + userinfo + "\"\n";
    for (int attempt = 0; attempt < 5; ++attempt) {
        ::send(m_socket, connect.constData(), size_t(connect.size()), 0);
        m_lastReply = receive(m_socket, 500);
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
    appendLe32(packet, ++m_outgoing);
    appendLe32(packet, m_incoming | (m_incomingReliable << 31));
    packet.append(char(m_qport & 0xFF)).append(char(m_qport >> 8));
    packet += payload;
    ::send(m_socket, packet.constData(), size_t(packet.size()), 0);
}

void FakeQwClient::idle(std::stop_token stop)
{
    using Clock = std::chrono::steady_clock;
    auto next = Clock::now();
    while (!stop.stop_requested()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
        const QByteArray data = receive(m_socket, int(std::max<long long>(0, left)));
        if (data.size() >= 8 && !data.startsWith(kOutOfBand)) {
            const auto b = reinterpret_cast<const unsigned char *>(data.constData());
            const quint32 sequence =
                quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
            if ((sequence & 0x7FFFFFFF) > m_incoming) {
                m_incoming = sequence & 0x7FFFFFFF;
                if (sequence >> 31)
                    m_incomingReliable ^= 1;
            }
        }
        if (Clock::now() >= next) {
            sendSequenced(QByteArray(1, kClcNop));
            next = Clock::now() + std::chrono::milliseconds(100);
        }
    }
}

} // namespace vantix::test
