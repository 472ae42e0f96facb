// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/MenuEntry.h"

#include <QIcon>
#include <functional>

class QMenu;

namespace vantix {

class MasterMenu;
class MenuCommandRunner;

// Turns the master menu model into the "&Get Servers ..." submenu and the
// "Recent Masters" submenu, and keeps them in step with their sources. The
// main window owns the QMenu objects; this only fills them.
class MasterMenuBuilder
{
public:
    using Handler = std::function<void(const MenuEntry &)>;
    // Picture of the server-list images by index; a null icon for none.
    using ImageLookup = std::function<QIcon(int)>;

    // Replaces the contents of target with the root's items: submenus,
    // separators, labels and command actions (object names = item names).
    // target takes the root's caption and name ("menu_MasterServers").
    // Items that run a command call onClick with their entry when triggered.
    static void populate(QMenu *target, const MenuEntry &root, const Handler &onClick,
                         const ImageLookup &images = {});

    // Fills target from the menu now and whenever it changes; clicks go to
    // runner.run_menu_command; web links the runner asks for open in the
    // user's browser.
    static void connectMenu(QMenu *target, MasterMenu &menu, MenuCommandRunner &runner,
                            const ImageLookup &images = {});
    // The same for the recent-masters submenu ("menu_RecentServers").
    static void connectRecent(QMenu *target, MenuCommandRunner &runner, const ImageLookup &images = {});
};

} // namespace vantix
