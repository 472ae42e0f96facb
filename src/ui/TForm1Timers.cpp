// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's two periodic timers: queue status five times a second,
// traffic figures and elapsed time once a second.
#include "serverlist/gui/DetailPanels.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/TbrandingInfo.h"
#include "ui/AppIcons.h"
#include "ui/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QSystemTrayIcon>

namespace vantix {

// Refresh and Stop are kept in opposite states: while the engine works only Stop can be clicked,
// and while it is idle only the three refresh actions can.
void TForm1::setRefreshEnabled(bool enabled)
{
    m_refreshAll->setEnabled(enabled);
    m_refreshFolder->setEnabled(enabled);
    m_refreshWhole->setEnabled(enabled);
    m_stop->setEnabled(!enabled);
}

// Interface-timer tick; it does nothing while startup is still pending. Without an engine the
// queue counts as empty, so the window settles into its idle state.
void TForm1::interfaceTick()
{
    if (m_startupPending)
        return;
    const int queue = m_query ? m_query->queueLength() : 0;
    try {
        // The idle queue icon is set only on the tick where a busy queue has just emptied with
        // auto refresh off. While packets wait, the busy icon cycles through three frames:
        // m_queueFrame 0, 1, 2, 3 gives frames 0, 1, 2, 0.
        if (queue == 0 && m_busy && m_startup.autoRefreshSeconds == 0)
            m_panelImage[3]->setPixmap(appicons::queueIdle().pixmap(16, 16));
        else if (queue != 0)
            m_panelImage[3]->setPixmap(appicons::queueBusy(m_queueFrame++ % 3).pixmap(16, 16));
        QString text = QStringLiteral("UDP queue:") + QString::number(queue) + QStringLiteral(" packets ");
        if (debugMode() && m_query)
            text += QStringLiteral(" (ping cache ") + QString::number(m_query->pingCacheCount()) +
                    QStringLiteral(") | ") + QString::number(m_query->busyParsers()) +
                    QStringLiteral(" of ") + QString::number(m_query->parserCount()) +
                    QStringLiteral(" parsers busy");
        m_panelText[3]->setText(text);
        // The bar counts down as the queue drains, clamped at zero: with a maximum of 500 and 120
        // packets queued it shows 380, and with 600 queued it shows 0.
        m_progress->setValue(std::max(0, m_progress->maximum() - queue));
    } catch (...) {
        reportError(-31);
    }
    // Busy state changes only on edges. The first tick with packets sets the busy cursor once and
    // the first empty tick restores it once, so each override-cursor push is paired with exactly
    // one restore.
    try {
        if (m_startup.listOptions.alwaysShowFiltered)
            m_view->expand(m_model->categoryIndex(ServerCategory::Filtered));
        if (queue != 0) {
            if (!m_busy) {
                debugLog(LevelMilestone, QStringLiteral("Tolo Engine is Processing..."));
                m_busy = true;
                QApplication::setOverrideCursor(Qt::BusyCursor);
                setTrayHint(m_startup.shortName + QStringLiteral(" : Processing ..."));
            }
            setRefreshEnabled(false);
        } else {
            if (m_busy) {
                debugLog(LevelMilestone, QStringLiteral("Tolo Engine is now Idle"));
                // Leaving the busy state clears the master hint and flushes the ping cache before
                // the tray hint switches to idle.
                m_servers->set_master_hint(QByteArray());
                if (debugMode())
                    debugLog(LevelAlert, QStringLiteral("Master hint reset"));
                m_busy = false;
                QApplication::restoreOverrideCursor();
                if (m_query)
                    m_query->flushPingCache();
                setTrayHint(m_startup.shortName + QStringLiteral(" : Currently Idle"));
            }
            setRefreshEnabled(true);
        }
    } catch (...) {
        reportError(-32);
        // After a failure here the tray animation and the holdoff tick are skipped for this tick.
        return;
    }
    // The tray keeps turning while packets are queued or a join window is open.
    animateTray(queue != 0 || (m_startup.joinWindowVisible && m_startup.joinWindowVisible()));
    m_servers->tickHoldoff();
}

// Frames cycle modulo 4 while busy. m_trayAnimated makes the return to the still icon happen once,
// not on every idle tick.
void TForm1::animateTray(bool busy)
{
    // A branding with an idle tray picture of its own keeps it still.
    if (!m_tray || Branding::active().idle_tray_icon != 0)
        return;
    if (busy) {
        m_tray->setIcon(appicons::program(m_trayFrame++ % 4));
        m_trayAnimated = true;
    } else if (m_trayAnimated) {
        m_tray->setIcon(appicons::program());
        m_trayAnimated = false;
    }
}

// Once-a-second tick. Each second is added to exactly one of three elapsed counters: join time if
// the join window is visible, else back time if the back window is, else idle time.
void TForm1::attractTick()
{
    if (m_startupPending)
        return;
    ++m_attractTicks;
    const bool joinVisible = m_startup.joinWindowVisible && m_startup.joinWindowVisible();
    const bool backVisible = !joinVisible && m_startup.backWindowVisible && m_startup.backWindowVisible();
    Elapsed &e = joinVisible ? m_elapsedJoin : (backVisible ? m_elapsedBack : m_elapsedIdle);
    // Seconds carry into minutes and minutes into hours: 0h 59m 59s plus one second becomes 1h 0m
    // 0s.
    if (++e.seconds == 60) {
        e.seconds = 0;
        if (++e.minutes == 60) {
            e.minutes = 0;
            ++e.hours;
        }
    }
    // Usage statistics are saved each time the counter that ticked completes a full minute.
    if (e.seconds == 0 && m_startup.saveUsageStatistics)
        m_startup.saveUsageStatistics();
    // While a join or back window is shown, auto refresh and the traffic figures stay frozen.
    if (joinVisible || backVisible)
        return;
    if (m_startup.autoRefreshSeconds > 0) {
        // With the countdown at zero, the first tick requeries at once and then reloads it. With
        // 30 seconds, requeries happen on ticks 1, 31, 61 and so on.
        if (--m_autoRefreshCountdown <= 0) {
            m_servers->requery_current_server();
            m_autoRefreshCountdown = m_startup.autoRefreshSeconds;
        }
        m_details->countdownTick();
    }
    // Without an engine a value-initialised Counters is used, so the panels read zero packets.
    const QueryService::Counters c = m_query ? m_query->takeCounters() : QueryService::Counters{};
    // The default locale groups the byte counts, e.g. 12345 becomes "12,345" under an English
    // locale.
    const QLocale locale;
    m_panelText[4]->setText(QString::number(c.packetsOut) + QStringLiteral(" (") +
                            locale.toString(qulonglong(c.bytesOut)) + QStringLiteral(" bytes) per second "));
    m_panelText[5]->setText(QString::number(c.packetsIn) + QStringLiteral(" (") +
                            locale.toString(qulonglong(c.bytesIn)) + QStringLiteral(" bytes) per second "));
    m_panelImage[4]->setPixmap(appicons::sending(c.packetsOut > 0).pixmap(16, 16));
    m_panelImage[5]->setPixmap(appicons::receiving(c.packetsIn > 0).pixmap(16, 16));
}

} // namespace vantix
