// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/Thttpmessage.h"

#include <QUrl>
#include <QWidget>

class QTextBrowser;

namespace vantix {

class Thttp;

// The "News" panel: the news page fetched through Thttp and shown as rich
// text. Nothing in the page runs (no scripts), nothing more is fetched for
// it (images, style sheets, local files), and links open in the user's
// browser, never inside the panel.
class NewsPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kUnavailable = "News is not available right now.";

    NewsPanel(Thttp &http, QWidget *parent = nullptr);

    // show_news: fetches the page and shows it when it arrives.
    void show_news(const QUrl &url);
    QTextBrowser *browser() const { return m_browser; }
    bool loading() const { return m_pending != 0; }

    // Whether a link may leave the panel: web and mail addresses only.
    static bool openable(const QUrl &url);

signals:
    // The page (or the failure text) is on show.
    void loaded(bool success);
    // A link the user clicked; opened through QDesktopServices unless
    // openLinks is off (tests).
    void linkActivated(const QUrl &url);

public:
    void setOpenLinks(bool on) { m_openLinks = on; }

private:
    void onFinished(const Thttpmessage &message);

    Thttp &m_http;
    QTextBrowser *m_browser = nullptr;
    quint64 m_pending = 0;
    bool m_openLinks = true;
};

} // namespace vantix
