// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/JoinProgramLinks.h"

#include "engine/TgameUDP1.h"
#include "join/DesktopNotifications.h"
#include "join/GameLauncher.h"
#include "join/gui/Tjoinform.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "ui/DebugPanel.h"
#include "ui/TForm1.h"

#include <QCheckBox>

namespace vantix {

JoinProgramLinks::JoinProgramLinks(TForm1 &window, TgameUDP1 &engine, Tjoinform &form, GameLauncher &launcher,
                                   QString installDir, QObject *parent)
    : QObject(parent), m_window(window), m_engine(engine), m_form(form),
      m_notifications(std::make_unique<DesktopNotifications>())
{
    // The notifications object is owned here; the join window gets only a raw pointer, so it must
    // not use it after this object is gone.
    m_form.setDesktopNotifications(m_notifications.get());

    // "debug_join.txt" is written alongside "debug1.txt".
    const auto logFolder = [this, installDir](bool on) { m_form.setLogFolder(on ? installDir : QString()); };
    // Switching on hands the join window the install folder as its log folder; switching off hands
    // it an empty folder.
    DebugPanel *panel = m_window.debugPanel();
    // Initial state: logging is on when an install folder is known and either the primary options
    // ask for a log file or the debug panel's log-to-file box is checked.
    logFolder(!installDir.isEmpty() &&
              (m_window.primaryOptions().logToFile ||
               (panel && panel->logToFileBox() && panel->logToFileBox()->isChecked())));
    if (panel) {
        // Later changes to the panel's checkbox drive the log folder and the keep-from-joining
        // setting directly.
        connect(panel, &DebugPanel::logToFileChanged, this, logFolder);
        connect(panel, &DebugPanel::keepFromJoiningChanged, &m_form, &Tjoinform::setKeepFromJoining);
    }

    // A launched server enters the joined-servers history only while the window has a server list.
    connect(&launcher, &GameLauncher::addPreviouslyJoined, this, [this](const Tserverdata &server) {
        if (TServers *servers = m_window.servers())
            servers->add_previously_joined(server);
    });
    // Queued: the launcher is still inside the join window's reply handling,
    // and closing the program takes the join window down.
    connect(&launcher, &GameLauncher::closeApplicationRequested, &m_window, &QWidget::close,
            Qt::QueuedConnection);
    // Setup requests are only logged at alert level, naming the page and entry.
    connect(&m_form, &Tjoinform::setupRequested, this, [](const QString &page, const QString &entry) {
        // No setup window in this version: the log names what to set.
        debugLog(LevelAlert, QStringLiteral("Setup page \"") + page + QStringLiteral("\", entry \"") + entry +
                                 QStringLiteral("\" (the setup window is not part of this version)"));
    });
}

JoinProgramLinks::~JoinProgramLinks() = default;

void JoinProgramLinks::joinServer(const Tserverdata &selected, bool silent)
{
    // The hold-off is set before the queue is cleared so that no bulk refresh refills it; the join
    // window takes over last, and its queries enter an empty queue.
    if (TServers *servers = m_window.servers())
        servers->setHoldoffTicks(2);
    m_engine.clearbufferout();
    m_form.joinServer(selected, silent);
}

} // namespace vantix
