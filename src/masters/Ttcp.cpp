// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/Ttcp.h"

#include "masters/KeycalcLoader.h"
#include "services/DebugLog.h"

#include <QTcpSocket>

namespace vantix {

namespace {

// Fetches a server list from a GameSpy-style master over one TCP connection, as a phase machine
// driven by socket signals and three single-shot timers. In Connecting it waits for the connection
// or for the connect or total timer. In Greeting it reads the master's first bytes and answers
// them with a validation line and a list request. In Reading it appends the reply, up to
// m_maxReplyBytes, until the master closes. The validation comes from KeycalcLoader, using the
// challenge in the greeting and six characters picked from the key field. Every ending goes
// through finish(), whose Idle check makes later calls do nothing; the destructor leaves without
// emitting finished().
const QString kProgressTitle = QStringLiteral("TCP data transfer");
// Keeps a hostile master from filling memory faster than we read it.
constexpr qint64 kSocketBufferBytes = 64 * 1024;

// Blanks and control characters off both ends, as the greeting is handled.
QByteArray trimBlanks(const QByteArray &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Every byte up to 0x20 counts as a blank, control characters and NUL included. The unsigned
    // cast keeps bytes of 0x80 and above as text. Example: " \tabc\r\n" gives "abc"; an all-blank
    // input gives an empty array.
    while (begin < end && static_cast<unsigned char>(text.at(begin)) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text.at(end - 1)) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

// A request field as wire bytes. A line break inside a field would start a
// second request of its own making, so line breaks (and NULs) are dropped.
QByteArray lineField(const QString &text)
{
    QByteArray bytes = text.toLatin1();
    bytes.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return bytes;
}

// Wire bytes for the debug log. A master's line break would otherwise start
// a log line of the master's choosing, so control characters show as '?'.
QString asText(const QByteArray &bytes)
{
    QByteArray shown = bytes;
    for (char &c : shown) {
        // DEL is masked as well; bytes of 0x80 and above stay and are shown as Latin-1.
        if (static_cast<unsigned char>(c) < ' ' || c == '\x7f')
            c = '?';
    }
    return QString::fromLatin1(shown);
}

} // namespace

Ttcp::Ttcp(const QString &installdir, QObject *parent)
    : QObject(parent), m_libraryDirs{installdir, QStringLiteral(VANTIX_LIBDIR)},
      m_socket(new QTcpSocket(this))
{
    m_socket->setReadBufferSize(kSocketBufferBytes);
    // Single-shot: each start() arms one firing. readReply restarts the read timer after every
    // chunk, which turns it into an idle timer.
    for (QTimer *timer : {&m_connectTimer, &m_readTimer, &m_totalTimer})
        timer->setSingleShot(true);
    connect(m_socket, &QAbstractSocket::stateChanged, this, &Ttcp::onStateChanged);
    connect(m_socket, &QAbstractSocket::connected, this, &Ttcp::onConnected);
    connect(m_socket, &QIODevice::readyRead, this, &Ttcp::onReadyRead);
    connect(m_socket, &QAbstractSocket::disconnected, this, &Ttcp::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &Ttcp::onErrorOccurred);
    connect(&m_connectTimer, &QTimer::timeout, this, &Ttcp::onConnectTimeout);
    connect(&m_readTimer, &QTimer::timeout, this, &Ttcp::onReadTimeout);
    connect(&m_totalTimer, &QTimer::timeout, this, &Ttcp::onTotalTimeout);
}

Ttcp::~Ttcp()
{
    // No finished() from a dying object; just let go of the connection.
    m_phase = Phase::Idle;
    // Signals are cut before abort(), so the state changes it causes never reach this object while
    // it is being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
    reportHidden();
}

// Takes effect at the next fetch; a running fetch keeps the address it connected to.
void Ttcp::setMaster(const QString &host, quint16 port)
{
    m_host = host;
    m_port = port;
}

bool Ttcp::fetch_gamespy_list(const QString &keyField, const QString &gameName, const QString &filter,
                              const QString &location)
{
    // Returns false while a fetch runs, and the running fetch's fields stay untouched.
    if (isRunning())
        return false;
    m_keyField = keyField;
    m_gameName = gameName;
    m_filter = filter;
    m_location = location;
    m_greeting.clear();
    m_reply.clear();
    m_announcedSize = 0;
    m_connected = false;

    m_phase = Phase::Connecting;
    // Drops any leftover connection before the new one. The connect timer bounds only the
    // connection; the total timer bounds the whole fetch, reading included.
    m_socket->abort();
    m_connectTimer.start(m_connectTimeoutMs);
    m_totalTimer.start(m_totalTimeoutMs);
    m_socket->connectToHost(m_host, m_port);
    return true;
}

void Ttcp::abort()
{
    // Goes through finish, so the caller still receives finished() with the Aborted outcome.
    if (isRunning())
        finish(Outcome::Aborted, QStringLiteral("Aborted"));
}

void Ttcp::onStateChanged(QAbstractSocket::SocketState state)
{
    // Each socket state change replaces the progress window's status with a one-line text.
    switch (state) {
    case QAbstractSocket::HostLookupState:
        reportStatus(QStringLiteral("Resolving hostname %1.").arg(m_host));
        break;
    case QAbstractSocket::ConnectingState:
        reportStatus(QStringLiteral("Connecting to %1.").arg(m_host));
        break;
    case QAbstractSocket::ConnectedState:
        reportStatus(QStringLiteral("Connected."));
        break;
    case QAbstractSocket::ClosingState:
        reportStatus(QStringLiteral("Disconnecting."));
        break;
    case QAbstractSocket::UnconnectedState:
        reportStatus(QStringLiteral("Disconnected."));
        break;
    default:
        break;
    }
}

void Ttcp::onConnected()
{
    // A connection that completes after the connect timer has already ended the fetch is ignored.
    if (m_phase != Phase::Connecting)
        return;
    m_connectTimer.stop();
    m_connected = true;
    m_phase = Phase::Greeting;
    debugLog(LevelMilestone, QStringLiteral("Connected to remote host"));
    // The read timer now bounds the wait for the greeting.
    m_readTimer.start(m_readTimeoutMs);
}

void Ttcp::onReadyRead()
{
    if (m_phase == Phase::Greeting) {
        // The greeting is whatever has arrived by now.
        QByteArray greeting = m_socket->read(kMaxGreetingBytes);
        // Bytes past the greeting that are already buffered are dropped, so they are not taken as
        // part of the reply.
        m_socket->skip(m_socket->bytesAvailable());
        answerGreeting(greeting);
    } else if (m_phase == Phase::Reading) {
        readReply();
    }
}

void Ttcp::onDisconnected()
{
    reportHidden();
    // A master that closes during the greeting is answered with what arrived. The sends then fail,
    // and answerGreeting ends the fetch as ReadFailed.
    if (m_phase == Phase::Greeting) {
        answerGreeting(m_socket->read(kMaxGreetingBytes));
    } else if (m_phase == Phase::Reading) {
        // Buffered bytes are taken first. The fetch ends as Complete unless readReply has already
        // cut it off.
        readReply();
        if (m_phase == Phase::Reading)
            finish(Outcome::Complete);
    }
}

void Ttcp::onErrorOccurred(QAbstractSocket::SocketError error)
{
    // A closing master is the normal end of a reply; onDisconnected takes it.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    switch (m_phase) {
    case Phase::Idle:
        break;
    case Phase::Connecting:
        finish(Outcome::ConnectFailed, m_socket->errorString());
        break;
    case Phase::Greeting:
        // Answers with what arrived; answerGreeting then finds the socket not connected and ends
        // the fetch.
        answerGreeting(m_socket->read(kMaxGreetingBytes));
        break;
    case Phase::Answering:
        break; // the sending that follows finds the socket closed
    case Phase::Reading:
        readReply();
        if (m_phase == Phase::Reading)
            finish(Outcome::ReadFailed, m_socket->errorString());
        break;
    }
}

void Ttcp::onConnectTimeout()
{
    if (m_phase == Phase::Connecting)
        finish(Outcome::ConnectFailed, QStringLiteral("Connection timed out"));
}

void Ttcp::onReadTimeout()
{
    // In Reading, this fires only after m_readTimeoutMs without any data, because every chunk
    // restarts the timer.
    if (m_phase == Phase::Greeting) {
        // No greeting in time: go on without a challenge, as a master that
        // sent an empty greeting would be answered.
        answerGreeting({});
    } else if (m_phase == Phase::Reading) {
        debugLog(LevelAlert, QStringLiteral("GameSpy master sent nothing for %1 ms - connection cut off")
                                 .arg(m_readTimeoutMs));
        finish(Outcome::ReadFailed, QStringLiteral("Read timed out"));
    }
}

void Ttcp::onTotalTimeout()
{
    if (m_phase == Phase::Connecting) {
        finish(Outcome::ConnectFailed, QStringLiteral("Connection timed out"));
    } else if (isRunning()) {
        debugLog(LevelAlert,
                 QStringLiteral("GameSpy master reply not finished after %1 ms - connection cut off")
                     .arg(m_totalTimeoutMs));
        finish(Outcome::CutOff, QStringLiteral("Reply took too long"));
    }
}

void Ttcp::answerGreeting(const QByteArray &received)
{
    // Only the first of the greeting's possible triggers (data, close, error, time-out) is
    // answered.
    if (m_phase != Phase::Greeting)
        return;
    m_phase = Phase::Answering;
    m_readTimer.stop();
    m_greeting = trimBlanks(received);
    if (debugMode())
        debugLog(LevelNormal, QStringLiteral("TCP <- ") + asText(m_greeting));

    QByteArray validation;
    QByteArray key = secretKeyFromField(m_keyField);
    // With no usable key, the validation line is still sent, with an empty validate field.
    if (key.isEmpty())
        debugLog(LevelMilestone, QStringLiteral("Authentication calculation failed"));
    else
        validation = compute_validation(challengeFromGreeting(m_greeting), key);
    // The key bytes are overwritten and the field cleared once the validation is computed,
    // whatever the outcome.
    key.fill('\0');
    m_keyField.clear();
    if (m_phase != Phase::Answering)
        return; // ended (aborted, timed out) while the user was being told
    // The rest of a greeting that came in pieces is no part of the reply.
    m_socket->skip(m_socket->bytesAvailable());

    const QByteArray validate = validationLine(m_gameName, m_location, validation);
    const QByteArray list = listRequestLine(m_gameName, m_filter);
    // The list request is sent only if the whole validation line was written.
    bool sent = sendLine(validate);
    if (sent)
        sent = sendLine(list);
    if (!sent)
        debugLog(LevelMilestone, QStringLiteral("Remote authentication failed"));

    m_phase = Phase::Reading;
    m_announcedSize = 0; // a list reply announces no size
    emit progress({true,
                   kProgressTitle,
                   {QStringLiteral("Starting Transfer of %1 bytes").arg(m_announcedSize)},
                   m_announcedSize,
                   0,
                   true});
    // The master has already closed or the sends failed. Buffered bytes are taken, and the fetch
    // ends as ReadFailed if readReply did not already end it.
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        readReply();
        if (m_phase == Phase::Reading)
            finish(Outcome::ReadFailed, m_socket->errorString());
        return;
    }
    m_readTimer.start(m_readTimeoutMs);
    // Data already buffered raises no new readyRead, so it is read here.
    if (m_socket->bytesAvailable() > 0)
        readReply();
}

// A partial write counts as failure. The log drops the last two bytes, because both line builders
// end each line with "\r\n".
bool Ttcp::sendLine(const QByteArray &line)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    if (m_socket->write(line) != line.size())
        return false;
    if (debugMode())
        debugLog(LevelNormal, QStringLiteral("TCP -> ") + asText(line.chopped(2)));
    return true;
}

void Ttcp::readReply()
{
    if (m_phase != Phase::Reading)
        return;
    // Example: a limit of 1000 with 900 bytes held and 300 available reads 100 bytes, then ends
    // the fetch as CutOff. Once the limit is reached, any further data reads nothing and cuts off.
    const qint64 room = m_maxReplyBytes - m_reply.size();
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return;
    m_reply.append(m_socket->read(qMin(available, room)));
    m_readTimer.start(m_readTimeoutMs);
    // A total of -1 keeps the total already shown; the position is the number of bytes held so
    // far.
    emit progress(
        {true,
         kProgressTitle,
         {QStringLiteral("Transferred %1 bytes of %2 bytes").arg(m_reply.size()).arg(m_announcedSize)},
         -1,
         m_reply.size(),
         true});
    if (available > room) {
        debugLog(LevelAlert, QStringLiteral("GameSpy master reply exceeds %1 bytes - connection cut off")
                                 .arg(m_maxReplyBytes));
        finish(Outcome::CutOff, QStringLiteral("Reply too large"));
    }
}

void Ttcp::finish(Outcome outcome, const QString &errorString)
{
    if (m_phase == Phase::Idle)
        return;
    // Taken before the phase is reset, to decide the log line and whether the transfer display is
    // hidden.
    const bool wasReading = m_phase == Phase::Reading;
    m_phase = Phase::Idle;
    m_connectTimer.stop();
    m_readTimer.stop();
    m_totalTimer.stop();
    // Cleared here as well, for fetches that end before answerGreeting has used the key.
    m_keyField.clear();

    if (outcome == Outcome::Complete)
        debugLog(LevelNormal, QStringLiteral("TCP <- IP listings received successfully"));
    else if (wasReading && outcome != Outcome::Aborted)
        debugLog(LevelMilestone, QStringLiteral("Read IP data failed"));
    if (wasReading)
        reportHidden(); // end of the transfer
    // m_connected only decides whether the disconnect is logged; the socket is aborted in both
    // branches.
    if (m_connected) {
        m_connected = false;
        m_socket->abort();
        debugLog(LevelMilestone, QStringLiteral("Disconnected from remote host"));
    } else {
        m_socket->abort();
    }
    // A failed connection leaves its last status on show; nothing follows it.
    reportHidden();
    // Failures carry the bytes read so far too, not an empty reply.
    emit finished({outcome, m_reply, errorString});
}

QByteArray Ttcp::compute_validation(const QByteArray &challenge, const QByteArray &key)
{
    // A loader is built on each call. On a status other than Ok, the user is told, and whatever
    // validation the answer holds is still returned.
    const KeycalcLoader loader(m_libraryDirs);
    const KeycalcLoader::Answer answer = loader.validate(challenge, key, 0);
    if (answer.status != KeycalcLoader::Status::Ok)
        emit userMessage(KeycalcLoader::messageFor(answer.status));
    return answer.validation;
}

QByteArray Ttcp::secretKeyFromField(const QString &keyField)
{
    if (keyField.size() < kMinKeyFieldLength)
        return {};
    QByteArray key;
    // Takes the characters at 1-based positions 3, 5, 7, 9, 11 and 13, six in all. Example:
    // "abcdefghijklm" gives "cegikm". A character outside Latin-1 or a NUL gives an empty key.
    for (int position = 3; position <= 13; position += 2) {
        const char16_t c = keyField.at(position - 1).unicode();
        // A NUL would shorten the key the library sees; no real key has one.
        if (c == 0 || c > 0xff)
            return {};
        key.append(char(c));
    }
    return key;
}

QByteArray Ttcp::challengeFromGreeting(const QByteArray &greeting)
{
    // The trimmed greeting loses its first kGreetingPrefixLength bytes and is trimmed again, then
    // cut at the first backslash. Example: a remainder of " abcdef\\x" gives "abcdef".
    QByteArray challenge = trimBlanks(trimBlanks(greeting).mid(kGreetingPrefixLength));
    const qsizetype separator = challenge.indexOf('\\');
    if (separator >= 0)
        challenge.truncate(separator);
    return challenge;
}

QByteArray Ttcp::validationLine(const QString &gameName, const QString &location,
                                const QByteArray &validation)
{
    QByteArray validationField = validation;
    validationField.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    // Example: game "g", location "0" and validation "v" give
    // "\\gamename\\g\\location\\0\\validate\\v\\final\\" followed by CR LF.
    return "\\gamename\\" + lineField(gameName) + "\\location\\" + lineField(location) + "\\validate\\" +
           validationField + "\\final\\\r\n";
}

QByteArray Ttcp::listRequestLine(const QString &gameName, const QString &filter)
{
    // An empty filter adds no gametype clause. Example: game "g" gives
    // "\\list\\\\gamename\\g\\final\\" followed by CR LF.
    const QByteArray filterClause = filter.isEmpty() ? QByteArray() : "\\gametype\\" + lineField(filter);
    return "\\list\\\\gamename\\" + lineField(gameName) + filterClause + "\\final\\\r\n";
}

void Ttcp::reportStatus(const QString &text)
{
    // A status line shows no bar and sets the total to 0.
    emit progress({true, kProgressTitle, {text}, 0, 0, false});
}

void Ttcp::reportHidden()
{
    // Hides the window; the total of -1 leaves the total shown unchanged.
    emit progress({false, kProgressTitle, {}, -1, 0, false});
}

} // namespace vantix

#include "moc_Ttcp.cpp"
