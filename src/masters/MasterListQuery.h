// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"
#include "masters/MasterRequest.h"
#include "parsing/MasterList.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <vector>

namespace vantix {

// One master list download, from the first request to the end of the list.
//
// It sends the request, takes the master's decoded replies, turns every new
// address into a "* not queried" placeholder, asks for each to be queried,
// pages through Half-Life and Steam lists and decides when the list is over:
// the master's end marker, a quiet spell, no answer after a few tries with
// back-off, pages that loop back, or more entries than any real master lists.
// Whatever ends it, every placeholder already handed out stays.
//
// It owns no socket: it sends through Hooks::send and is fed by whoever reads
// the socket (handleList / handleDatagram). Lives on one thread (its timers).
class MasterListQuery : public QObject
{
    Q_OBJECT
public:
    enum class Outcome {
        Running,
        Complete,    // end marker, last page, or a Doom 3 list gone quiet
        NoEndMarker, // a Quake 3-style master went quiet without "\EOT"
        NoAnswer,    // nothing came back after every attempt
        Looping,     // pages lead back to a page already read, or bring nothing new
        Capped,      // more entries than maxEntries; the list keeps the first ones
        Stopped,     // stop() or the hold-off after the user's stop
    };
    Q_ENUM(Outcome)

    struct Hooks
    {
        // Required: one datagram to the master (the engine's raw send on socket 1).
        std::function<void(const QByteArray &host, int port, const QByteArray &datagram)> send;
        // Required: placeholders of one reply, in reply order, for the end of
        // the "not queried" category.
        std::function<void(std::vector<ServerPtr> placeholders)> addPlaceholders;
        // A queued query for one new server (kinds 1, 2, 6).
        std::function<void(const QByteArray &ip, int port, const QByteArray &gametype)> queueQuery;
        // A datagram for the end of the send queue (Doom 3 lists: FF FF "getInfo").
        // When unset, Doom 3 entries go through queueQuery as well.
        std::function<void(const QByteArray &ip, int port, const QByteArray &datagram)> queueDatagram;
        // True while the main window holds off (after Stop): no queries, no more pages.
        std::function<bool()> holdingOff;
        // After each reply was merged (the engine sets its mass-query flag here).
        std::function<void(ListResultKind kind)> listMerged;
        // Wait-for-master-finish: the whole list is to be queried now.
        std::function<void()> refreshWholeList;
    };

    struct Options
    {
        int replyTimeoutMs = 4000; // first wait for a reply or a page; doubles on each retry
        int attempts = 3;          // sends of one request before giving up
        int settleMs = 1500;       // after an end marker, in case an older master sends more
        int idleTimeoutMs = 6000;  // a datagram stream with no end marker is over after this
        int maxEntries = kDefaultMaxEntries;
        // Quake 3-style lists have no datagram numbers, so a lost datagram
        // shows only as a stream that ends without "\EOT": the whole list is
        // asked for again, at most this many times in all (duplicates are
        // listed once). A pass that brings nothing new ends the list.
        int passes = 2;
        // Also ask again after the end marker, until a pass brings nothing new
        // (within passes): a datagram lost from the middle of the list is
        // found only so. Costs the master one more list; the command-line
        // tool wants every entry.
        bool confirmList = false;
        bool autoQuery = true;            // off: debug option "don't auto query"
        bool waitForMasterFinish = false; // "VX_WAITFORMASTERFINISH"
    };

    // No real master lists anywhere near this many servers; a reply stream
    // beyond it is broken or hostile and must not grow the list without end.
    static constexpr int kDefaultMaxEntries = 200000;

    MasterListQuery(MasterRequest request, Hooks hooks, Options options, QObject *parent = nullptr);
    MasterListQuery(MasterRequest request, Hooks hooks, QObject *parent = nullptr)
        : MasterListQuery(std::move(request), std::move(hooks), Options(), parent)
    {
    }

    const MasterRequest &request() const { return m_request; }
    Outcome outcome() const { return m_outcome; }
    bool isRunning() const { return m_started && m_outcome == Outcome::Running; }
    int listed() const { return m_listed; }
    int pagesRequested() const { return m_pagesRequested; }
    // Times a stream list was asked for (1 when nothing was lost).
    int passes() const { return m_pass; }

    // Sends the request. Call once.
    void start();
    // Ends the download now; what is listed stays.
    void stop();

    // A decoded reply from this master. False when the query is not running
    // (late replies are ignored).
    bool handleList(const Tserverlist &list);
    // Decodes a typed datagram and hands it on. False for types that are not
    // master lists, unreadable datagrams and a query that is not running.
    bool handleDatagram(const QByteArray &type, const Tpacket &packet);

signals:
    // Emitted once, from inside handleList/stop or a timer; the query is not
    // touched after the emit, so a receiver may delete it (deleteLater is safer).
    void finished(vantix::MasterListQuery::Outcome outcome, int listed);

private:
    enum class Wait { Nothing, Reply, Stream };

    void sendCurrent();
    void armReplyTimer();
    void onTimeout();
    // Adds the new entries; false when the cap was reached.
    bool ingest(const Tserverlist &list);
    void handleStream(const Tserverlist &list, int added);
    void streamWentQuiet();
    // Asks for the whole stream list again.
    void nextPass(const QString &why);
    void handlePage(const Tserverlist &list, int added);
    void logProblems(const Tserverlist &list);
    void finish(Outcome outcome);
    QString masterText() const;

    MasterRequest m_request;
    Hooks m_hooks;
    Options m_options;
    QTimer m_timer;

    bool m_started = false;
    Outcome m_outcome = Outcome::Running;
    Wait m_wait = Wait::Nothing;
    ListResultKind m_kind = ListResultKind::None;

    // What is sent now (the request, or the latest page request) and where.
    QByteArray m_currentDatagram;
    QByteArray m_currentHost;
    int m_currentPort = 0;
    int m_attempt = 0;
    int m_pagesRequested = 0;

    QSet<quint64> m_seen;
    QSet<QByteArray> m_pagesAsked; // seeds / page bytes already requested
    QByteArray m_currentPage;
    int m_repeatedPages = 0; // copies of a page already followed, while waiting
    bool m_endMarkerSeen = false;
    // The current pass over a stream list (Quake 3, Doom 3).
    int m_pass = 0;
    bool m_passEndMarker = false;
    int m_passAdded = 0;
    QElapsedTimer m_sentClock;  // since the latest request
    qint64 m_firstReplyMs = -1; // request to first datagram, of the first pass
    int m_listed = 0;
    int m_bogus = 0;
    int m_duplicates = 0;
    bool m_problemLogged = false;
    bool m_bogusLogged = false;
};

} // namespace vantix
