// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

namespace vantix {

struct Tpacket;
struct Tserverdata;
struct Tserverlist;
struct Tbuddymessage;
struct Tdialogresponse;
struct TStatusWindow;
struct Thttpmessage;

// Kinds of a list result.
enum class ListResultKind : int {
    Q3MasterList = 1,
    HlMasterList = 2,
    BuddyResult = 5,
    SteamMasterList = 6,
    HttpList = 7,
    D3MasterList = 8,
    BuddyResult2 = 10,
    ParseErrorText = 254,
    Test = 255,
    ParserNotice = 999,
};

// One list result. Which member is filled depends on the kind.
struct ListResult
{
    ListResultKind kind = ListResultKind::Test;
    std::shared_ptr<Tserverlist> serverList; // master lists and HTTP lists
    std::shared_ptr<Tbuddymessage> buddy;    // buddy results
    QString text;                            // parse error text
    // Parser notice: identity of a record the parser has just freed, so that
    // holders of the address drop it. Compared only, never dereferenced.
    quintptr releasedRecord = 0;
};

// The messages worker threads and other windows send to the main window.
// Emit from any thread: receivers in the main thread get them queued, with
// every payload owned by the message (nothing is freed under the receiver).
class AppMessages : public QObject
{
    Q_OBJECT
public:
    static AppMessages &instance();

signals:
    void listResult(const vantix::ListResult &result);
    // context: the packet being parsed for packet errors, else null.
    void error(int code, const std::shared_ptr<const vantix::Tpacket> &context);
    // Every debug line (mirrors DebugLog::line, so the window needs one source).
    void debug(int level, const QString &text);
    // kind 1, 2, 3, -1, 4 (detail panels and player-slot icons).
    void serverResult(int kind, const std::shared_ptr<const vantix::Tserverdata> &server);
    // direction -1 or 1; cause 0 CPU, 1 ping.
    void rateHint(int direction, int cause);
    // result 1 = OK, -1 = cancel or time-out.
    void dialogAnswer(int result, const std::shared_ptr<const vantix::Tdialogresponse> &answer);
    // step 1, 2, 3 of the join window.
    void joinStatus(int step, const std::shared_ptr<const vantix::Tserverdata> &server);
    // transfer: 1 or a transfer id.
    void progress(int transfer, const std::shared_ptr<const vantix::TStatusWindow> &status);
    void peerCommand(const QString &text);
    void urlCommand(const QString &text);
    void rconReply(const std::shared_ptr<const vantix::Tpacket> &packet);
    void rconClose(const QString &ip, int port);
    void lastFormCreated();
    void httpResult(bool success, const std::shared_ptr<const vantix::Thttpmessage> &message);
    // A second start of the program asked this instance to come to the front.
    void raiseRequested();

private:
    AppMessages();
};

} // namespace vantix

Q_DECLARE_METATYPE(vantix::ListResult)
