// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/gui/NewsPanel.h"

#include "masters/Thttp.h"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vantix {

namespace {

// A browser that loads nothing by itself: a page from the network must not
// make the program read local files or reach further hosts.
class OfflineBrowser : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;
    // An empty QVariant for every resource leaves images, style sheets and files unloaded.
    QVariant loadResource(int, const QUrl &) override { return {}; }
};

} // namespace

NewsPanel::NewsPanel(Thttp &http, QWidget *parent) : QWidget(parent), m_http(http)
{
    setObjectName(QStringLiteral("News"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new OfflineBrowser(this);
    m_browser->setObjectName(QStringLiteral("newsbrowser"));
    m_browser->setAccessibleName(QStringLiteral("News"));
    // With both off, a click never navigates the browser; anchorClicked is still emitted and
    // handled below.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);
    layout->addWidget(m_browser);
    connect(m_browser, &QTextBrowser::anchorClicked, this, [this](const QUrl &url) {
        // Links with other schemes, such as file or javascript, or invalid ones are ignored
        // without any signal.
        if (!openable(url))
            return;
        emit linkActivated(url);
        if (m_openLinks)
            QDesktopServices::openUrl(url);
    });
    connect(&m_http, &Thttp::finished, this, &NewsPanel::onFinished);
}

bool NewsPanel::openable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

void NewsPanel::show_news(const QUrl &url)
{
    // Shown before the request, so the panel is visible while the page loads; the earlier content
    // stays until the reply.
    show();
    m_pending = m_http.request(url.toString(QUrl::FullyEncoded), QStringLiteral("NEWS"));
}

void NewsPanel::onFinished(const Thttpmessage &m)
{
    // Replies to other Thttp requests, to an earlier show_news call, or arriving after the pending
    // one was handled are ignored.
    if (m.id != m_pending || m_pending == 0)
        return;
    m_pending = 0;
    if (m.success)
        m_browser->setHtml(QString::fromUtf8(m.body));
    else
        m_browser->setPlainText(QString::fromLatin1(kUnavailable));
    emit loaded(m.success);
}

} // namespace vantix
