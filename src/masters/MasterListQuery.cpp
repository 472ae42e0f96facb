// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MasterListQuery.h"

#include "parsing/MasterListParser.h"
#include "services/DebugLog.h"

#include <algorithm>

namespace vantix {

namespace {

// The first Steam page is asked for with this seed. It goes into the set of pages already asked,
// so a master that points back to it is caught as looping.
const QByteArray kFirstSteamSeed("0.0.0.0:0");
// The length is given explicitly: two 0xFF bytes plus the seven letters of "getInfo", nine bytes
// in all.
const QByteArray kDoom3GetInfo("\xFF\xFF"
                               "getInfo",
                               9);

// Half-Life and Steam lists arrive as pages, each asked for with data from the page before; the
// other kinds arrive as a stream of datagrams.
bool isPaged(ListResultKind kind)
{
    return kind == ListResultKind::HalfLife || kind == ListResultKind::Steam;
}

// A short label for the debug log only; kinds not listed get an empty label.
const char *listName(ListResultKind kind)
{
    switch (kind) {
    case ListResultKind::Quake3:
        return "Q3";
    case ListResultKind::Doom3:
        return "D3";
    case ListResultKind::HalfLife:
        return "HL";
    case ListResultKind::Steam:
        return "steam";
    default:
        return "";
    }
}

} // namespace

MasterListQuery::MasterListQuery(MasterRequest request, Hooks hooks, Options options, QObject *parent)
    : QObject(parent), m_request(std::move(request)), m_hooks(std::move(hooks)), m_options(options)
{
    // One single-shot timer covers both waiting for a reply and waiting for a stream to go quiet;
    // m_wait decides how onTimeout reads it.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MasterListQuery::onTimeout);
}

QString MasterListQuery::masterText() const
{
    return m_request.address();
}

void MasterListQuery::start()
{
    // Only the first call sends. After stop() the outcome is no longer Running, so a later start()
    // does nothing.
    if (m_started || m_outcome != Outcome::Running)
        return;
    m_started = true;
    m_currentDatagram = m_request.datagram();
    m_currentHost = m_request.host;
    m_currentPort = m_request.port;
    if (m_request.kind == MasterKind::Steam) {
        m_currentPage = kFirstSteamSeed;
        m_pagesAsked.insert(kFirstSteamSeed);
    }
    m_attempt = 1;
    m_pass = 1;
    m_wait = Wait::Reply;
    sendCurrent();
    armReplyTimer();
}

void MasterListQuery::stop()
{
    if (m_outcome != Outcome::Running)
        return;
    // Marks the query as started so that a start() arriving later cannot send.
    m_started = true;
    finish(Outcome::Stopped);
}

void MasterListQuery::sendCurrent()
{
    // The clock restarts on every send, retries included, so the first reply time is measured from
    // the latest request.
    m_sentClock.start();
    if (m_hooks.send)
        m_hooks.send(m_currentHost, m_currentPort, m_currentDatagram);
}

void MasterListQuery::armReplyTimer()
{
    // Back off: each retry waits twice as long as the one before.
    const int shift = std::min(m_attempt - 1, 8);
    int wait = std::max(1, m_options.replyTimeoutMs);
    if (m_pass > 1 && m_firstReplyMs >= 0) {
        // The master has shown how soon it answers; one that ignores a
        // repeated request (flood protection) must not hold the list long.
        wait = int(std::clamp<qint64>(4 * m_firstReplyMs + m_options.settleMs, 1, wait));
    }
    // Example: replyTimeoutMs 2000 on attempt 3 gives a shift of 2 and waits 8000 ms. In pass 2, a
    // first reply after 100 ms with settleMs 500 gives min(4 * 100 + 500, 2000) = 900 ms on the
    // first attempt. The shift stops at 8, a factor of 256.
    m_timer.start(wait << shift);
}

void MasterListQuery::onTimeout()
{
    if (!isRunning())
        return;
    if (m_wait == Wait::Stream) {
        streamWentQuiet();
        return;
    }
    // While waiting for a reply, the same datagram is sent again until all attempts are used.
    if (m_attempt < m_options.attempts) {
        ++m_attempt;
        debugLog(LevelNormal, QStringLiteral("Master %1 did not answer - asking again (attempt %2 of %3)")
                                  .arg(masterText())
                                  .arg(m_attempt)
                                  .arg(m_options.attempts));
        sendCurrent();
        armReplyTimer();
        return;
    }
    if (m_pass > 1) {
        // A repeated request went unanswered: the list stands as it is.
        finish(m_endMarkerSeen ? Outcome::Complete : Outcome::NoEndMarker);
        return;
    }
    // In the first pass, m_repeatedPages counts copies of the page already followed that came in
    // while the next page never did; such a master is reported as looping rather than silent.
    finish(m_repeatedPages > 0 ? Outcome::Looping : Outcome::NoAnswer);
}

void MasterListQuery::streamWentQuiet()
{
    // Doom 3 masters have no end marker: a quiet master is done.
    if (m_kind == ListResultKind::Doom3) {
        finish(Outcome::Complete);
        return;
    }
    // A pass that brought nothing new shows the list is whole, as far as
    // this master will tell; one that did may have lost datagrams as well.
    const bool worthAnother = m_pass < m_options.passes && (m_pass == 1 || m_passAdded > 0);
    if (m_passEndMarker) {
        if (m_options.confirmList && worthAnother)
            nextPass({});
        else
            finish(Outcome::Complete);
        return;
    }
    if (worthAnother) {
        nextPass(
            QStringLiteral("Master %1 sent no end marker - asking for the list again").arg(masterText()));
        return;
    }
    finish(m_endMarkerSeen ? Outcome::Complete : Outcome::NoEndMarker);
}

// Resets the per-pass counters and sends the same datagram to the same host again; the entries
// seen before stay in m_seen, so repeats are counted as duplicates.
void MasterListQuery::nextPass(const QString &why)
{
    if (m_hooks.holdingOff && m_hooks.holdingOff()) {
        finish(Outcome::Stopped);
        return;
    }
    if (!why.isEmpty())
        debugLog(LevelNormal, why);
    ++m_pass;
    m_passEndMarker = false;
    m_passAdded = 0;
    m_attempt = 1;
    m_wait = Wait::Reply;
    sendCurrent();
    armReplyTimer();
}

// Returns false when the datagram is not taken: a type that is not a master list, a query no
// longer running, or a packet the parser rejects. A parse error code is reported, yet the datagram
// is still not claimed.
bool MasterListQuery::handleDatagram(const QByteArray &type, const Tpacket &packet)
{
    if (!MasterListParser::isMasterListType(type) || !isRunning())
        return false;
    const MasterListParse parsed = MasterListParser::parse(type, packet);
    if (!parsed.list) {
        if (parsed.errorCode != 0)
            reportError(parsed.errorCode,
                        QStringLiteral("master list from %1:%2").arg(packet.ip.toString()).arg(packet.port));
        return false;
    }
    return handleList(*parsed.list);
}

bool MasterListQuery::handleList(const Tserverlist &list)
{
    if (!isRunning())
        return false;
    switch (list.kind) {
    case ListResultKind::Quake3:
    case ListResultKind::Doom3:
    case ListResultKind::HalfLife:
    case ListResultKind::Steam:
        break;
    default:
        return false;
    }
    // m_kind keeps the kind of the latest list; streamWentQuiet and finish branch on it.
    m_kind = list.kind;
    if (debugMode())
        debugLog(LevelNormal, QStringLiteral("processing %1 master server list with %2 entries")
                                  .arg(QLatin1String(listName(list.kind)))
                                  .arg(list.count()));
    logProblems(list);
    const int before = m_listed;
    if (!ingest(list)) {
        finish(Outcome::Capped);
        return true;
    }
    // The first reply time is taken only once, from the first list that fits under the cap. Later
    // passes use it to shorten their waits.
    if (m_firstReplyMs < 0 && m_sentClock.isValid())
        m_firstReplyMs = m_sentClock.elapsed();
    if (isPaged(list.kind))
        handlePage(list, m_listed - before);
    else
        handleStream(list, m_listed - before);
    return true;
}

// m_bogus adds up over the whole query for the final summary. Bogus entries are logged only once;
// the first malformed list is logged as an alert and later ones only verbosely.
void MasterListQuery::logProblems(const Tserverlist &list)
{
    m_bogus += list.bogusEntries;
    if (list.bogusEntries > 0 && !m_bogusLogged) {
        m_bogusLogged = true;
        debugLog(
            LevelAlert,
            QStringLiteral("Master %1 sent %2 entries of address 0.0.0.0 or port 0 - not servers, left out")
                .arg(masterText())
                .arg(list.bogusEntries));
    }
    if (!list.problem.isEmpty()) {
        debugLog(m_problemLogged ? LevelVerbose : LevelAlert,
                 QStringLiteral("Master %1 sent a malformed list (%2) - the entries before it are kept")
                     .arg(masterText(), list.problem));
        m_problemLogged = true;
    }
}

bool MasterListQuery::ingest(const Tserverlist &list)
{
    // A hint taken from the menu command overrides the game code the list carries.
    const QByteArray gametype = m_request.masterHint.isEmpty() ? list.code : m_request.masterHint;
    std::vector<MasterListEntry> fresh;
    fresh.reserve(list.entries.size());
    bool capped = false;
    for (const MasterListEntry &e : list.entries) {
        // A retry can bring the same datagrams twice and a confused master can
        // repeat itself: one placeholder per address and port.
        if (m_seen.contains(e.key())) {
            ++m_duplicates;
            continue;
        }
        // Example: with maxEntries 100 and 98 already listed, two new entries pass and the third
        // sets capped. The ones before it are still added, and the capped entry is not recorded in
        // m_seen.
        if (m_listed + qsizetype(fresh.size()) >= m_options.maxEntries) {
            capped = true;
            break;
        }
        m_seen.insert(e.key());
        fresh.push_back(e);
    }

    std::vector<ServerPtr> placeholders;
    placeholders.reserve(fresh.size());
    std::vector<QByteArray> ips;
    ips.reserve(fresh.size());
    for (const MasterListEntry &e : fresh) {
        ips.push_back(e.ip());
        placeholders.push_back(
            std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder(ips.back(), e.port, gametype)));
    }
    m_listed += int(fresh.size());
    if (!placeholders.empty() && m_hooks.addPlaceholders)
        m_hooks.addPlaceholders(std::move(placeholders));

    const bool holding = m_hooks.holdingOff && m_hooks.holdingOff();
    const bool deferred = m_options.waitForMasterFinish && isPaged(list.kind);
    // Paged lists can be held back until the master finishes; finish then asks for the whole list
    // to be refreshed at once. Doom 3 servers get a raw getInfo datagram, the others a query by
    // game code.
    if (m_options.autoQuery && !holding && !deferred) {
        for (size_t i = 0; i < fresh.size(); ++i) {
            if (list.kind == ListResultKind::Doom3 && m_hooks.queueDatagram)
                m_hooks.queueDatagram(ips[i], fresh[i].port, kDoom3GetInfo);
            else if (m_hooks.queueQuery)
                m_hooks.queueQuery(ips[i], fresh[i].port, gametype);
        }
    }
    if (m_hooks.listMerged)
        m_hooks.listMerged(list.kind);
    return !capped;
}

void MasterListQuery::handleStream(const Tserverlist &list, int added)
{
    // Newer masters end only their last datagram with "\EOT", older ones end
    // every datagram with it: after the marker, wait a moment for stragglers.
    m_endMarkerSeen = m_endMarkerSeen || list.endOfList;
    // m_endMarkerSeen lasts over all passes, while m_passEndMarker covers the current pass only.
    m_passEndMarker = m_passEndMarker || list.endOfList;
    m_passAdded += added;
    m_wait = Wait::Stream;
    // The timer restarts with each datagram: settleMs once this pass has seen the marker,
    // idleTimeoutMs before that.
    m_timer.start(m_passEndMarker ? m_options.settleMs : m_options.idleTimeoutMs);
}

void MasterListQuery::handlePage(const Tserverlist &list, int added)
{
    // Either the last-page port value or an explicit end-of-list flag ends a paged list as
    // complete.
    if (list.endport == kLastPage || list.endOfList) {
        finish(Outcome::Complete);
        return;
    }
    if (m_hooks.holdingOff && m_hooks.holdingOff()) {
        finish(Outcome::Stopped);
        return;
    }
    // Steam pages are named by their seed. A Half-Life master's page bytes
    // need not change from page to page, so its pages are told apart by the
    // page bytes together with the page's last entry.
    const bool steam = list.kind == ListResultKind::Steam;
    // Example: Half-Life page bytes "P" with last entry "S" give the key "P|S"; a Steam page is
    // just its seed.
    const QByteArray page = steam ? list.nextseed : list.nextprefix + '|' + list.nextseed;
    // The same page again with nothing new is treated as an answer to a retry; the reply timer
    // keeps running.
    if (page == m_currentPage && added == 0) {
        // A second copy of the page we already followed (an answer to a
        // retry): keep waiting for the page asked for.
        ++m_repeatedPages;
        return;
    }
    if (m_pagesAsked.contains(page)) {
        debugLog(LevelAlert,
                 QStringLiteral("Master %1 pages loop back to a page already read").arg(masterText()));
        finish(Outcome::Looping);
        return;
    }
    if (added == 0) {
        debugLog(LevelAlert,
                 QStringLiteral("Master %1 sent a full page without a new server").arg(masterText()));
        finish(Outcome::Looping);
        return;
    }

    // Steam builds its page request from region, seed and filter. Half-Life sends the page bytes
    // back, followed by the filter and a NUL when a filter is set.
    const QByteArray filter = m_request.filter.value_or(QByteArray());
    if (steam) {
        m_currentDatagram = MasterRequest::steamPage(m_request.region, page, filter);
    } else {
        m_currentDatagram = list.nextprefix;
        if (!filter.isEmpty())
            m_currentDatagram.append(filter).append('\0');
    }
    // A page may name another host for the next request, and every later retry goes there too.
    if (!list.nextip.isEmpty()) {
        m_currentHost = list.nextip;
        m_currentPort = list.nextport;
    }
    m_pagesAsked.insert(page);
    m_currentPage = page;
    m_repeatedPages = 0;
    m_attempt = 1;
    ++m_pagesRequested;
    m_wait = Wait::Reply;
    sendCurrent();
    armReplyTimer();
}

void MasterListQuery::finish(Outcome outcome)
{
    // Only the first outcome counts, so a late timeout or datagram cannot finish the query twice.
    if (m_outcome != Outcome::Running)
        return;
    m_outcome = outcome;
    m_timer.stop();
    m_wait = Wait::Nothing;

    QString line;
    int level = LevelAlert;
    switch (outcome) {
    case Outcome::Complete:
        line = QStringLiteral("Master %1 listed %2 servers").arg(masterText()).arg(m_listed);
        level = LevelMilestone;
        break;
    case Outcome::NoEndMarker:
        line = QStringLiteral("Master %1 sent no end marker - list closed after %2 servers")
                   .arg(masterText())
                   .arg(m_listed);
        break;
    case Outcome::NoAnswer:
        line = QStringLiteral("Master %1 did not answer after %2 attempts - list closed after %3 servers")
                   .arg(masterText())
                   .arg(m_options.attempts)
                   .arg(m_listed);
        break;
    case Outcome::Looping:
        line = QStringLiteral("Master %1 keeps sending pages already read - list closed after %2 servers")
                   .arg(masterText())
                   .arg(m_listed);
        break;
    case Outcome::Capped:
        line = QStringLiteral("Master %1 lists more than %2 servers - list cut at %2")
                   .arg(masterText())
                   .arg(m_options.maxEntries);
        break;
    case Outcome::Stopped:
        line = QStringLiteral("Master %1 query stopped - %2 servers listed").arg(masterText()).arg(m_listed);
        level = LevelNormal;
        break;
    case Outcome::Running:
        break;
    }
    if (m_duplicates > 0 || m_bogus > 0)
        line += QStringLiteral(" (left out: %1 listed twice, %2 not servers)").arg(m_duplicates).arg(m_bogus);
    debugLog(level, line);

    // Deferred paged lists get one refresh here. That happens only when something was listed, the
    // query was not stopped and no hold-off is active.
    const bool holding = m_hooks.holdingOff && m_hooks.holdingOff();
    if (outcome != Outcome::Stopped && m_options.waitForMasterFinish && m_options.autoQuery && !holding &&
        isPaged(m_kind) && m_listed > 0 && m_hooks.refreshWholeList)
        m_hooks.refreshWholeList();
    // The signal comes last, after the log line and any refresh, with the count of servers listed.
    emit finished(outcome, m_listed);
}

} // namespace vantix

#include "moc_MasterListQuery.cpp"
