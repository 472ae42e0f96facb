// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/Thttp.h"

#include "masters/HttpProxySettings.h"
#include "services/DebugLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace vantix {

// Runs HTTP GETs and reports each result through one finished signal that carries the id start
// returned. Each request becomes a Transfer kept in m_transfers by id. The reply's signals feed
// onReadyRead (collect data, restart the idle timer, enforce the size cap), onDownloadProgress
// (progress reports), onTimeout (abort) and onFinished, which builds a Thttpmessage. deliver frees
// the reply, logs, closes the progress window, removes the transfer and only then emits finished.
// Text and byte fetches show generic byte progress, while service requests use the progress kind
// of their kind string.
struct Thttp::Transfer
{
    quint64 id = 0;
    QString url;
    QString kind;
    Style style = Style::Text;
    // 0 shows no progress, 1 is the generic byte-count window of text and byte fetches, and 2 to 4
    // are the service kinds from progressKindOf.
    int progressKind = 0;
    bool quiet = false;
    bool logged = false;            // the start was logged, so the end is too
    QNetworkReply *reply = nullptr; // owned; deleted on delivery
    // The timer runs the connect timeout until headers arrive, then the idle timeout, restarted
    // with each chunk.
    QTimer timer;
    bool headers = false;
    bool timedOut = false;
    bool tooLarge = false;
    bool begun = false;
    // The total size as given by the first progress report, repeated in every later progress line.
    qint64 announced = 0;
    QByteArray data;
};

namespace {

QList<QByteArray> splitLines(const QByteArray &body)
{
    // Example: "a\r\nb\n" gives ["a", "b"]; a final newline adds no empty last line, and CRLF
    // endings lose their \r.
    QList<QByteArray> lines = body.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

} // namespace

Thttp::Thttp(QObject *parent) : QObject(parent), m_manager(new QNetworkAccessManager(this))
{
    // With this redirect policy, a redirect from https to http is refused.
    m_manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Thttp::~Thttp()
{
    // Silent end: nobody is left to hear about these transfers.
    for (auto &[id, t] : m_transfers) {
        if (t->reply) {
            t->reply->disconnect(this);
            t->reply->abort();
            delete t->reply;
            t->reply = nullptr;
        }
    }
}

void Thttp::setProxy(const QNetworkProxy &proxy)
{
    m_manager->setProxy(proxy);
}

void Thttp::applyProxySettings(Settings &settings)
{
    setProxy(HttpProxySettings::fromSettings(settings).toProxy());
}

int Thttp::progressKindOf(const QString &kind)
{
    // Any other kind gets 0, so its service requests report no progress.
    if (kind == QLatin1String("GETUPDATES"))
        return 2;
    if (kind == QLatin1String("GETMENU"))
        return 3;
    if (kind == QLatin1String("GETGAMES"))
        return 4;
    return 0;
}

quint64 Thttp::get_text(const QString &url)
{
    return start(url, QStringLiteral("TEXT"), Style::Text);
}

quint64 Thttp::get_bytes(const QString &url)
{
    return start(url, QStringLiteral("BYTES"), Style::Bytes);
}

quint64 Thttp::request(const QString &url, const QString &kind)
{
    return start(url, kind, Style::Service);
}

quint64 Thttp::start(QString url, const QString &kind, Style style)
{
    auto t = std::make_unique<Transfer>();
    t->id = m_nextId++;
    t->kind = kind;
    t->style = style;
    // Only text fetches have their blanks turned into dots, so "a b.txt" is requested as
    // "a.b.txt".
    if (style == Style::Text)
        url.replace(QLatin1Char(' '), QLatin1Char('.'));
    t->url = url;
    if (style == Style::Service) {
        t->progressKind = progressKindOf(kind);
    } else {
        // "nodisplay" in the URL silences both logging and progress unless debug mode is on.
        // "nourl" only suppresses the start log line, while logged still makes the end get logged.
        t->quiet = url.contains(QLatin1String("nodisplay")) && !debugMode();
        t->progressKind = t->quiet ? 0 : 1;
        if (!t->quiet && !url.contains(QLatin1String("nourl"))) {
            debugLog(LevelMilestone,
                     (style == Style::Text ? QStringLiteral("HTTP attempting GET of url ")
                                           : QStringLiteral("HTTP attempting GET (mode 2) of url ")) +
                         url);
        }
        t->logged = !t->quiet;
    }
    const quint64 id = t->id;

    // Validation comes after the id is assigned, so a bad address still produces a finished
    // message carrying that id.
    const QUrl target(url, QUrl::StrictMode);
    const QString scheme = target.scheme().toLower();
    if (!target.isValid() || target.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        failEarly(std::move(t), QStringLiteral("Not a web address: ") + url);
        return id;
    }

    QNetworkRequest request(target);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Vantix4/" VANTIX_VERSION));
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt's own inactivity limit is set to the idle timeout as well, alongside the transfer's
    // timer.
    request.setTransferTimeout(m_options.idleTimeoutMs);
    request.setMaximumRedirectsAllowed(5);

    // The reference is taken before the move into the map; the unique_ptr keeps the Transfer's
    // address fixed, so ref stays valid.
    Transfer &ref = *t;
    m_transfers.emplace(id, std::move(t));
    ref.reply = m_manager->get(request);
    // Without a parent, the manager never deletes the reply; deliver or the destructor frees it.
    ref.reply->setParent(nullptr); // ours until delivered
    // The first metadata switches the timer from the connect timeout to the idle timeout; later
    // calls change nothing.
    connect(ref.reply, &QNetworkReply::metaDataChanged, this, [this, id] {
        auto it = m_transfers.find(id);
        if (it != m_transfers.end() && !it->second->headers) {
            it->second->headers = true;
            it->second->timer.start(m_options.idleTimeoutMs);
        }
    });
    connect(ref.reply, &QNetworkReply::readyRead, this, [this, id] { onReadyRead(id); });
    connect(ref.reply, &QNetworkReply::downloadProgress, this,
            [this, id](qint64 received, qint64 total) { onDownloadProgress(id, received, total); });
    connect(ref.reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
    ref.timer.setSingleShot(true);
    connect(&ref.timer, &QTimer::timeout, this, [this, id] { onTimeout(id); });
    ref.timer.start(m_options.connectTimeoutMs);

    // Service kinds open their window at once, while kind 1 waits for the first progress report so
    // it can announce the size.
    if (ref.progressKind > 1) {
        HttpProgressReport r;
        r.shown = true;
        r.title = QStringLiteral("Beginning Transfer");
        report(ref, r);
    }
    return id;
}

void Thttp::failEarly(std::unique_ptr<Transfer> transfer, const QString &why)
{
    // Delivered from the event loop like every other result, so that a caller
    // can always connect, start, and then wait.
    Transfer &ref = *transfer;
    const quint64 id = ref.id;
    m_transfers.emplace(id, std::move(transfer));
    // The result comes from the event loop, and the lookup guards against the transfer already
    // being gone by then.
    QTimer::singleShot(0, this, [this, id, why] {
        auto it = m_transfers.find(id);
        if (it == m_transfers.end())
            return;
        Thttpmessage m;
        m.errorString = why;
        m.body = why.toUtf8();
        deliver(*it->second, std::move(m));
    });
    Q_UNUSED(ref);
}

void Thttp::onReadyRead(quint64 id)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end() || !it->second->reply)
        return;
    Transfer &t = *it->second;
    // Each chunk restarts the idle timer. Passing maxBytes sets tooLarge and aborts, which turns
    // the transfer into an error instead of a partial body.
    t.data += t.reply->readAll();
    t.timer.start(m_options.idleTimeoutMs);
    if (t.data.size() > m_options.maxBytes) {
        t.tooLarge = true;
        t.reply->abort();
    }
}

void Thttp::onDownloadProgress(quint64 id, qint64 received, qint64 total)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end())
        return;
    Transfer &t = *it->second;
    // Reports with nothing received yet are dropped, so a window never opens for a transfer that
    // has sent no data.
    if (t.progressKind == 0 || received <= 0)
        return;
    HttpProgressReport r;
    r.shown = true;
    if (t.progressKind == 1) {
        r.title = QString::fromLatin1(kProgressTitle);
        r.bar = true;
        if (!t.begun) {
            t.begun = true;
            // An unknown total (-1) is stored as 0. Example: a total of 2048 with 512 received
            // gives "Transferred 512 bytes of 2048 bytes".
            t.announced = qMax<qint64>(total, 0);
            HttpProgressReport first = r;
            first.lines = {QStringLiteral("Starting Transfer of %1 bytes").arg(t.announced)};
            first.total = t.announced;
            first.position = 0;
            report(t, first);
        }
        r.lines = {QStringLiteral("Transferred %1 bytes of %2 bytes").arg(received).arg(t.announced)};
        r.total = -1;
        r.position = received;
    } else {
        r.title = QStringLiteral("Transferring Data ");
        r.bar = true;
        // Service kinds pass the real total when known, else -1.
        r.total = total > 0 ? total : -1;
        r.position = received;
    }
    report(t, r);
}

void Thttp::onTimeout(quint64 id)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end() || !it->second->reply)
        return;
    // The flag lets onFinished tell a timeout from the size-cap abort, which both end as
    // cancelled.
    it->second->timedOut = true;
    it->second->reply->abort();
}

void Thttp::onFinished(quint64 id)
{
    auto it = m_transfers.find(id);
    if (it == m_transfers.end() || !it->second->reply)
        return;
    Transfer &t = *it->second;
    t.timer.stop();
    QNetworkReply *reply = t.reply;
    // After the size-cap abort the collected data is already over the limit, so nothing more is
    // read.
    if (!t.tooLarge && reply->isOpen())
        t.data += reply->readAll();

    Thttpmessage m;
    m.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any cancellation other than the size cap counts as timed out, including abortAll.
    m.timedOut = t.timedOut || reply->error() == QNetworkReply::TimeoutError ||
                 (reply->error() == QNetworkReply::OperationCanceledError && !t.tooLarge);
    const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
    // Qt reports HTTP error statuses as reply errors, so for example a 404 reply lands in the else
    // branch. There, with status 404 and reason "Not Found", the text is "404 Not Found". A
    // timeout reads "Connection timed out" before headers and "Transfer timed out" after them.
    if (reply->error() == QNetworkReply::NoError && !t.tooLarge) {
        m.success = true;
        m.body = std::move(t.data);
        m.lines = splitLines(m.body);
    } else {
        if (t.tooLarge)
            m.errorString = QStringLiteral("Reply larger than %1 bytes").arg(m_options.maxBytes);
        else if (t.timedOut)
            m.errorString =
                t.headers ? QStringLiteral("Transfer timed out") : QStringLiteral("Connection timed out");
        else if (m.status > 0)
            m.errorString =
                QStringLiteral("%1 %2").arg(m.status).arg(reason.isEmpty() ? reply->errorString() : reason);
        else
            m.errorString = reply->errorString();
        // The body carries the error text too, so a reader that looks only at body still sees the
        // reason.
        m.body = m.errorString.toUtf8();
    }
    deliver(t, std::move(m));
}

void Thttp::deliver(Transfer &t, Thttpmessage m)
{
    m.id = t.id;
    m.url = t.url;
    m.kind = t.kind;
    // Transfers that failed early never had a reply.
    if (t.reply) {
        t.reply->disconnect(this);
        t.reply->deleteLater();
        t.reply = nullptr;
    }
    if (t.logged) {
        if (m.success) {
            debugLog(LevelVerbose, QStringLiteral("HTTP finished"));
        } else {
            debugLog(LevelAlert, QStringLiteral("HTTP response : ") + m.errorString);
            if (m.status == 404) {
                debugLog(LevelAlert,
                         QStringLiteral("This server list no longer exists. Please tell the site that "
                                        "publishes it (%1) so that the link can be removed.")
                             .arg(QUrl(t.url).host()));
            }
        }
    }
    // Every transfer that could have shown a window closes it with a hidden report, even if no
    // progress report was ever sent.
    if (t.progressKind != 0) {
        HttpProgressReport r;
        r.shown = false;
        report(t, r);
    }
    // Take the transfer out before telling anyone: a receiver may start new
    // transfers or delete this client.
    const auto node = m_transfers.extract(t.id);
    emit finished(m);
}

void Thttp::report(const Transfer &t, HttpProgressReport r)
{
    r.progressKind = t.progressKind;
    emit progress(r);
}

void Thttp::abortAll()
{
    // The ids are copied first because each abort runs onFinished and deliver, which erase entries
    // from the map.
    std::vector<quint64> ids;
    for (const auto &[id, t] : m_transfers)
        ids.push_back(id);
    for (quint64 id : ids) {
        auto it = m_transfers.find(id);
        if (it != m_transfers.end() && it->second->reply)
            it->second->reply->abort(); // finished() follows synchronously
    }
}

} // namespace vantix

#include "moc_Thttp.cpp"
