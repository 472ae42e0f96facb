// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeQ3Client.h"

#include "Quake3Huffman.h"

#include <QList>

#include <random>

namespace vantix::test {

FakeQ3Client::FakeQ3Client(quint16 serverPort, QByteArray name) : FakeClient(serverPort, std::move(name))
{
    if (!m_socket.isOpen())
        return;
    std::random_device random;
    // A random non-negative number, sent as the client challenge in the request.
    const QByteArray clientChallenge = QByteArray::number(random() & 0x7FFFFFFF);
    QByteArray challenge;
    for (int attempt = 0; attempt < 10 && challenge.isEmpty(); ++attempt) {
        m_socket.send(kOutOfBand + "getchallenge " + clientChallenge + " Quake3Arena");
        m_lastReply = m_socket.receive(300);
        // "challengeResponse CHALLENGE CLIENTCHALLENGE PROTOCOL"
        const QList<QByteArray> words = m_lastReply.mid(4).split(' ');
        if (m_lastReply.startsWith(kOutOfBand + "challengeResponse") && words.size() >= 2)
            challenge = words[1].trimmed();
    }
    if (challenge.isEmpty())
        return;
    // The user info is quoted as a whole, and the qport is random in 1..65000.
    const QByteArray userinfo = "\"\\challenge\\" + challenge + "\\qport\\" +
                                QByteArray::number(random() % 65000 + 1) + "\\protocol\\68\\name\\" + m_name +
                                "\\rate\\25000\\snaps\\20\"";
    // Only the text after "connect " is Huffman-coded; the header and command stay plain.
    const QByteArray connect = kOutOfBand + "connect " + quake3HuffmanCompress(userinfo);
    for (int attempt = 0; attempt < 5 && !m_connected; ++attempt) {
        m_socket.send(connect);
        m_lastReply = m_socket.receive(500);
        // Silence or any other reply leads to a retry, up to five times.
        if (m_lastReply.startsWith(kOutOfBand + "connectResponse"))
            m_connected = true;
        else if (m_lastReply.startsWith(kOutOfBand + "print"))
            return; // refused, the text says why
    }
}

} // namespace vantix::test
