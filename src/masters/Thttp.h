// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/Thttpmessage.h"

#include <QNetworkProxy>
#include <QObject>
#include <QString>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vantix {

class Settings;

// Every HTTP GET of the program: web server lists for the master menu, the
// update service's scripts and the news page. Transfers run on the event
// loop (nothing ever waits for the network); each ends with exactly one
// finished() carrying its number, also when it could not even start.
//
// The update service and the news page are on hosts that may not exist or
// may not answer, so every transfer gives up early: no response headers
// within connectTimeoutMs, or no data for idleTimeoutMs, ends it as a time-out.
class Thttp : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        int connectTimeoutMs = 3000;        // until the response headers arrive
        int idleTimeoutMs = 8000;           // longest silence while the body arrives
        qint64 maxBytes = 16 * 1024 * 1024; // larger replies are cut off and fail
    };

    static constexpr const char *kProgressTitle = "HTTP transfer";

    explicit Thttp(QObject *parent = nullptr);
    ~Thttp() override;

    void setOptions(const Options &options) { m_options = options; }
    const Options &options() const { return m_options; }
    // Applied to every transfer started afterwards.
    void setProxy(const QNetworkProxy &proxy);
    // The user's proxy ("httpproxy_*"; the password from the keychain).
    void applyProxySettings(Settings &settings);

    // A server list for the master menu, as text lines (kind "TEXT"): blanks
    // in the address become dots; progress goes to the progress window
    // (kind 1) and the transfer is logged, unless the address holds
    // "nodisplay" and debug mode is off.
    quint64 get_text(const QString &url);
    // The same for a binary list (kind "BYTES").
    quint64 get_bytes(const QString &url);
    // A request of the update service ("GETUPDATES", "GETMENU", "GETGAMES")
    // or any other kind; progress goes to the alert of the kind, none for
    // other kinds. Not logged here: the caller logs the result.
    quint64 request(const QString &url, const QString &kind);

    // Progress kind of a request kind: 2, 3, 4 for the update service, else 0.
    static int progressKindOf(const QString &kind);

    int runningCount() const { return int(m_transfers.size()); }
    // Ends every running transfer; each still reports finished() (failure).
    void abortAll();

signals:
    void progress(const vantix::HttpProgressReport &report);
    void finished(const vantix::Thttpmessage &message);

private:
    struct Transfer;
    enum class Style { Text, Bytes, Service };

    quint64 start(QString url, const QString &kind, Style style);
    void onReadyRead(quint64 id);
    void onDownloadProgress(quint64 id, qint64 received, qint64 total);
    void onFinished(quint64 id);
    void onTimeout(quint64 id);
    void failEarly(std::unique_ptr<Transfer> transfer, const QString &why);
    void deliver(Transfer &transfer, Thttpmessage message);
    void report(const Transfer &transfer, HttpProgressReport report);

    QNetworkAccessManager *m_manager = nullptr; // child
    Options m_options;
    quint64 m_nextId = 1;
    std::map<quint64, std::unique_ptr<Transfer>> m_transfers;
};

} // namespace vantix
