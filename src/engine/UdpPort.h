// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace vantix {

// One IPv4 datagram socket of the engine, read and written many datagrams
// at a time through DatagramBatch. A QUdpSocket would not do: it stops
// reporting arrivals until its own read call has run once more, and that
// call takes one datagram per system call.
class UdpPort : public QObject
{
    Q_OBJECT
public:
    explicit UdpPort(QObject *parent = nullptr);
    ~UdpPort() override;
    UdpPort(const UdpPort &) = delete;
    UdpPort &operator=(const UdpPort &) = delete;

    // A fresh socket on address:port (host byte order; 0 = any, port 0 =
    // the system picks). Broadcasts allowed, arrivals stamped by the kernel.
    // False with errorString() when it could not be had.
    bool bind(quint32 address, quint16 port);
    void close();
    // -1 when not bound.
    qintptr descriptor() const { return m_fd; }
    int localPort() const;
    QString errorString() const { return m_error; }
    void setReceiveBufferSize(int bytes);
    // What the kernel granted (it may be less than asked, and counts its
    // own bookkeeping per datagram in it).
    int receiveBufferSize() const;
    // Datagrams leave with "don't fragment" set. A query is a few dozen
    // bytes, never near any path's MTU, and the kernel then skips the shared
    // fragment-id generator it otherwise runs for every datagram sent.
    void setDontFragment();
    // Off: arrivals are not reported; the owner reads when it chooses (the
    // kernel's arrival stamps keep the pings true meanwhile).
    void setNotifying(bool on);

signals:
    // Datagrams wait; read them all (the signal repeats while any wait).
    void readable();

private:
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QString m_error;
};

} // namespace vantix
