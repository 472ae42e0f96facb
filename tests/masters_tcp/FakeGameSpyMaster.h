// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vantix::test {

// A GameSpy master on 127.0.0.1 for one client at a time. It greets, collects
// the client's two request lines, and answers the way it is told: the list
// only when the validation matches, a rejection otherwise, or one of the
// hostile behaviours. Every loop it runs is bounded.
class FakeGameSpyMaster : public QObject
{
    Q_OBJECT
public:
    enum class Behaviour {
        Answer,        // the list (or the rejection) and close
        AnswerNoClose, // the list, then silence with the connection open
        Endless,       // list items without end (up to a safety limit)
        Trickle,       // a few bytes at a time, never idle long, never done
        CloseAtOnce,   // close as soon as the client connects
    };

    FakeGameSpyMaster();

    quint16 port() const { return m_server.serverPort(); }

    QByteArray greeting;     // empty: send no greeting at all
    QByteArray greetingTail; // sent 50 ms after the greeting, if any
    bool closeAfterGreetingTail = false;
    QByteArray expectedValidateLine; // the line that earns the list
    QByteArray list;                 // sent when the validation matches
    QByteArray rejection = "\\error\\Validation failed\\final\\";
    Behaviour behaviour = Behaviour::Answer;
    qint64 streamLimit = 16 * 1024 * 1024; // Endless/Trickle stop here regardless

    QList<QByteArray> receivedLines() const { return m_lines; }
    bool validated() const { return m_validated; }
    qint64 bytesStreamed() const { return m_streamed; }
    bool clientGone() const
    {
        return m_client.isNull() || m_client->state() == QAbstractSocket::UnconnectedState;
    }

private:
    void onNewConnection();
    void onClientData();
    void answer();
    void stream();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_pending;
    QList<QByteArray> m_lines;
    bool m_validated = false;
    bool m_answered = false;
    qint64 m_streamed = 0;
    QTimer m_streamTimer;
};

} // namespace vantix::test
