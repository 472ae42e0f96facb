// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QObject>
#include <QString>
#include <memory>

namespace vantix {

class DesktopNotifications;
class GameLauncher;
class TForm1;
class TgameUDP1;
class Tjoinform;

// Ties the join window and the game launcher to the rest of the running
// program: the join starter quiets bulk refreshes first, balloons reach the
// desktop without a tray, the connection log follows the debug panel's
// log-to-file choice, launched servers go to the joined-servers history and
// "join_closeafter" closes the program once the launch is done.
class JoinProgramLinks : public QObject
{
    Q_OBJECT
public:
    JoinProgramLinks(TForm1 &window, TgameUDP1 &engine, Tjoinform &form, GameLauncher &launcher,
                     QString installDir, QObject *parent = nullptr);
    ~JoinProgramLinks() override;

    // The join starter: bulk refreshes hold off for two ticks and the send
    // queue is emptied so that no refresh competes with the join queries,
    // then the join window takes over.
    void joinServer(const Tserverdata &selected, bool silent = false);

private:
    TForm1 &m_window;
    TgameUDP1 &m_engine;
    Tjoinform &m_form;
    std::unique_ptr<DesktopNotifications> m_notifications;
};

} // namespace vantix
