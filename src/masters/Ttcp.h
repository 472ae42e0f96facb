// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class QTcpSocket;

namespace vantix {

// One list request to a GameSpy TCP master: connect, read the greeting,
// answer its challenge with the validation computed by libkeycalc.so, ask
// for the list and collect everything until the master closes. The exchange
// runs on the event loop (nothing blocks the window); finished() reports the
// end exactly once. One object per request; it may be reused after finished().
// finished() is emitted from inside socket handling: free the object with
// deleteLater(), not delete, from a slot connected to it.
class Ttcp : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kDefaultMasterHost = "master.gamespy.com";
    static constexpr quint16 kMasterPort = 28900;
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kReadTimeoutMs = 10000;
    // A master that never stops sending, or trickles forever, is cut off.
    static constexpr int kTotalTimeoutMs = 120000;
    static constexpr qint64 kMaxReplyBytes = 8 * 1024 * 1024;
    // The greeting is one short line; anything beyond this is noise.
    static constexpr qint64 kMaxGreetingBytes = 4096;
    // Length of the master's fixed greeting prefix "\basic\\secure\".
    static constexpr int kGreetingPrefixLength = 15;
    static constexpr int kMinKeyFieldLength = 13;

    enum class Outcome {
        Complete,      // the master closed the connection after its reply
        ConnectFailed, // no connection (refused, unknown host, time-out)
        ReadFailed,    // the reply ended by a socket error or read time-out
        CutOff,        // too large or too slow: stopped by us
        Aborted,       // abort() (destruction ends silently)
    };
    Q_ENUM(Outcome)

    // A progress-window report: shown or hidden, its lines, and the bar with
    // total and position (-1 leaves the total unchanged).
    struct ProgressReport
    {
        bool shown = false;
        QString title;
        QStringList lines;
        qint64 total = 0;
        qint64 position = 0;
        bool bar = false;
    };

    struct Result
    {
        Outcome outcome = Outcome::Aborted;
        // Every byte received after the list request (up to the size limit),
        // also when the reply ended badly: complete items in it stay usable.
        QByteArray reply;
        QString errorString;
    };

    // installdir is searched for libkeycalc.so first, then the program's
    // library directory.
    explicit Ttcp(const QString &installdir, QObject *parent = nullptr);
    ~Ttcp() override;

    void setMaster(const QString &host, quint16 port = kMasterPort);
    QString masterHost() const { return m_host; }
    quint16 masterPort() const { return m_port; }
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    void setTotalTimeout(int ms) { m_totalTimeoutMs = ms; }
    void setMaxReplySize(qint64 bytes) { m_maxReplyBytes = bytes; }
    void setLibraryDirectories(const QStringList &dirs) { m_libraryDirs = dirs; }
    QStringList libraryDirectories() const { return m_libraryDirs; }

    // Starts the exchange. Returns false (and does nothing) while another one
    // is running. The key field carries the game's secret key (see
    // secretKeyFromField); it is never logged.
    bool fetch_gamespy_list(const QString &keyField, const QString &gameName, const QString &filter,
                            const QString &location);
    bool isRunning() const { return m_phase != Phase::Idle; }
    // Ends a running exchange with Outcome::Aborted.
    void abort();
    // The bytes received after the list request so far.
    const QByteArray &reply() const { return m_reply; }

    // The validation string from libkeycalc.so, or empty (with
    // userMessage()) when the library or its export is missing.
    QByteArray compute_validation(const QByteArray &challenge, const QByteArray &key);

    // The six key characters at positions 3, 5, 7, 9, 11 and 13 (from 1) of
    // the key field; empty when the field is shorter than 13 characters or a
    // key character is not an 8-bit character.
    static QByteArray secretKeyFromField(const QString &keyField);
    // The challenge in a greeting: what follows the 15-character prefix,
    // trimmed, up to the next backslash (some masters append "\final\").
    static QByteArray challengeFromGreeting(const QByteArray &greeting);
    // The two request lines, CR LF terminated.
    static QByteArray validationLine(const QString &gameName, const QString &location,
                                     const QByteArray &validation);
    static QByteArray listRequestLine(const QString &gameName, const QString &filter);

signals:
    void progress(const vantix::Ttcp::ProgressReport &report);
    // A text for a message box (a missing or unusable libkeycalc.so).
    void userMessage(const QString &text);
    void finished(const vantix::Ttcp::Result &result);

private:
    // Answering covers the validation: userMessage() receivers may run a
    // modal message box, and socket events arriving meanwhile must wait.
    enum class Phase { Idle, Connecting, Greeting, Answering, Reading };

    void onStateChanged(QAbstractSocket::SocketState state);
    void onConnected();
    void onReadyRead();
    void onDisconnected();
    void onErrorOccurred(QAbstractSocket::SocketError error);
    void onConnectTimeout();
    void onReadTimeout();
    void onTotalTimeout();

    void answerGreeting(const QByteArray &greeting);
    bool sendLine(const QByteArray &line);
    void readReply();
    void finish(Outcome outcome, const QString &errorString = {});
    void reportStatus(const QString &text);
    void reportHidden();

    QString m_host = QString::fromLatin1(kDefaultMasterHost);
    quint16 m_port = kMasterPort;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_readTimeoutMs = kReadTimeoutMs;
    int m_totalTimeoutMs = kTotalTimeoutMs;
    qint64 m_maxReplyBytes = kMaxReplyBytes;
    QStringList m_libraryDirs;

    QTcpSocket *m_socket = nullptr; // child of this object
    QTimer m_connectTimer;
    QTimer m_readTimer;
    QTimer m_totalTimer;
    Phase m_phase = Phase::Idle;
    bool m_connected = false;

    QString m_keyField;
    QString m_gameName;
    QString m_filter;
    QString m_location;
    QByteArray m_greeting;
    QByteArray m_reply;
    qint64 m_announcedSize = 0;
};

} // namespace vantix

Q_DECLARE_METATYPE(vantix::Ttcp::ProgressReport)
Q_DECLARE_METATYPE(vantix::Ttcp::Result)
