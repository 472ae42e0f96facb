// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "serverlist/gui/TServers.h"
#include "services/Settings.h"
#include "ui/FakeQueryService.h"
#include "ui/Tdialog.h"
#include "ui/Tstatuswindow.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <memory>

// The parts of the main window the list tabs, detail panels and file
// commands work with, over a temporary installation folder.
struct Rig
{
    // With no folder given, the rig makes and owns a temporary one that is deleted with it. A
    // folder that is passed in is used as it stands and is left in place, so a second rig can
    // reopen what a first one wrote.
    explicit Rig(const QString &installDir = {})
    {
        if (installDir.isEmpty())
            dir = std::make_unique<QTemporaryDir>();
        path = installDir.isEmpty() ? dir->path() : installDir;
        // Settings always go to a fresh temporary folder of their own, apart from the list files,
        // so they can be moved from one rig to another.
        settingsDir = std::make_unique<QTemporaryDir>();
        settings = vantix::Settings::openDirectory(settingsDir->path(), true);
        window = std::make_unique<QMainWindow>();
        // The File menu gets the object name menu_File so it can be found by that name.
        window->menuBar()->addMenu(QStringLiteral("&File"))->setObjectName(QStringLiteral("menu_File"));
        // Model, view, TServers, dialog and status window are all children of the window, so they
        // are deleted when the unique_ptr releases it.
        model = new vantix::ServerListModel(window.get());
        view = new vantix::ServerListView(window.get());
        view->setServerModel(model);
        window->setCentralWidget(view);
        // The categories must exist before TServers is built and before tests call categoryIndex
        // or add_server_node.
        model->create_categories();
        servers = new vantix::TServers(model, view, window.get());
        // TServers keeps a pointer to the rig's own engine. engine is declared before window, so
        // it is destroyed after the widgets that point at it.
        servers->setQueryService(&engine);
        servers->setInstallDir(path);
        // Moving the current row in the view hands that server to TServers.
        QObject::connect(view, &vantix::ServerListView::currentServerChanged, servers,
                         &vantix::TServers::set_current_server);
        dialog = new vantix::Tdialog(window.get());
        status = new vantix::Tstatuswindow(window.get());
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QTemporaryDir> settingsDir;
    QString path;
    std::unique_ptr<vantix::Settings> settings;
    FakeQueryService engine;
    std::unique_ptr<QMainWindow> window;
    vantix::ServerListModel *model = nullptr;
    vantix::ServerListView *view = nullptr;
    vantix::TServers *servers = nullptr;
    vantix::Tdialog *dialog = nullptr;
    vantix::Tstatuswindow *status = nullptr;
};

// Builds a server that looks as if it has replied: a reply time, a 40 ms ping, and 2 of 16 players
// with none reserved. The query port and game port are the same value.
inline vantix::ServerPtr answeredServer(const QByteArray &ip, int port, const char *name)
{
    auto s = std::make_unique<vantix::Tserverdata>();
    s->ip = ip;
    s->port = port;
    s->gameport = port;
    s->hostname = name;
    s->replytime = 0.5;
    s->ping = 40;
    s->actplayers = 2;
    s->maxplayers = 16;
    s->resplayers = 0;
    s->gametype = "Q3";
    s->modtype = "baseq3";
    s->map = "q3dm17";
    s->servertype = 'd';
    s->ostype = 'l';
    s->country = "DE";
    s->passworded = 0;
    return s;
}
