// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace vantix::test {

// A tiny HTTP/1.x server on 127.0.0.1 for the transfer tests. Each path has
// one canned answer; "slow" answers never come (the client must give up),
// "broken" ones send half a header and hang up.
class LocalHttpServer : public QObject
{
public:
    // onRead checks slow, then broken, then stall, so when several flags are set, the first of
    // these wins.
    struct Route
    {
        int status = 200;
        QByteArray body;
        bool slow = false;   // accept, read the request, never answer
        bool broken = false; // a torn status line, then close
        bool stall = false;  // headers and half the body, then silence
    };

    // Sockets are parented to the server, so any left open are deleted with it; a socket that
    // disconnects is deleted later.
    LocalHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { onRead(s); });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }

    // QHash::insert replaces an existing entry, so routing the same path again overrides the
    // earlier answer.
    void route(const QString &path, Route r) { m_routes.insert(path, std::move(r)); }
    void route(const QString &path, const QByteArray &body, int status = 200)
    {
        Route r;
        r.body = body;
        r.status = status;
        route(path, r);
    }
    quint16 port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    // url() appends the given path and query to base(), which uses the port the system assigned at
    // listen.
    QString url(const QString &pathAndQuery) const { return base() + pathAndQuery; }
    // Request targets seen ("/path?query"), in order.
    const QList<QByteArray> &requests() const { return m_requests; }

private:
    void onRead(QTcpSocket *s)
    {
        // Data is collected per socket until a blank line ends the headers; any request body is
        // never parsed.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        if (!buf.contains("\r\n\r\n"))
            return;
        // Only the request line is read, and its second word is the target; for example, "GET
        // /a?b=1 HTTP/1.1" records "/a?b=1" and looks up "/a". Targets are recorded before the
        // lookup, so 404 requests count too.
        const QByteArray line = buf.left(buf.indexOf("\r\n"));
        buf.clear();
        const QList<QByteArray> parts = line.split(' ');
        const QByteArray target = parts.size() > 1 ? parts[1] : QByteArray();
        m_requests << target;
        const QString path =
            QString::fromLatin1(target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
        const auto it = m_routes.constFind(path);
        if (it == m_routes.constEnd()) {
            reply(s, 404, "Not Found", "no such page");
            return;
        }
        const Route &r = *it;
        // The socket stays open with no reply, so only the client's timeout ends the transfer.
        if (r.slow)
            return;
        if (r.broken) {
            s->write("HTTP/1.1 2");
            s->flush();
            s->disconnectFromHost();
            return;
        }
        if (r.stall) {
            // The announced length is twice the body sent; for example, a 10-byte body announces
            // 20, so the client waits for bytes that never come.
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(r.body.size() * 2) +
                     "\r\nConnection: close\r\n\r\n" + r.body);
            s->flush();
            return;
        }
        // The reason phrase is "OK" only for 200; every other status gets "Error".
        reply(s, r.status, r.status == 200 ? "OK" : "Error", r.body);
    }

    // Every reply is text/plain with an exact Content-Length, and the server hangs up after
    // writing it.
    static void reply(QTcpSocket *s, int status, const QByteArray &reason, const QByteArray &body)
    {
        s->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                 "\r\nContent-Type: text/plain\r\n" + "Content-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->flush();
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Route> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_requests;
};

} // namespace vantix::test
