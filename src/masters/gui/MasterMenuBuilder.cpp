// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/gui/MasterMenuBuilder.h"

#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace vantix {

namespace {

// The entry a click hands over, without its children.
MenuEntry leafOf(const MenuEntry &e)
{
    // A copy of every field except children, so each action's lambda holds one entry rather than
    // the whole subtree below it.
    MenuEntry leaf;
    leaf.name = e.name;
    leaf.className = e.className;
    leaf.kind = e.kind;
    leaf.caption = e.caption;
    leaf.hint = e.hint;
    leaf.imageIndex = e.imageIndex;
    leaf.tag = e.tag;
    leaf.tagText = e.tagText;
    leaf.depth = e.depth;
    return leaf;
}

void addChildren(QMenu *menu, const MenuEntry &parent, const MasterMenuBuilder::Handler &onClick,
                 const MasterMenuBuilder::ImageLookup &images)
{
    for (const MenuEntry &e : parent.children) {
        // The icon is looked up only when there is a lookup function and a non-negative index;
        // otherwise the item has none.
        const QIcon icon = images && e.imageIndex >= 0 ? images(e.imageIndex) : QIcon();
        switch (e.kind) {
        case MenuEntry::Kind::Separator:
            menu->addSeparator()->setObjectName(QString::fromLatin1(e.name));
            break;
        case MenuEntry::Kind::Submenu: {
            QMenu *sub = menu->addMenu(icon, e.caption);
            sub->setObjectName(QString::fromLatin1(e.name));
            // Recursion builds nested submenus to any depth, each with the same handler and
            // lookup.
            addChildren(sub, e, onClick, images);
            break;
        }
        case MenuEntry::Kind::Edit:
        case MenuEntry::Kind::StringList:
            break; // no master command lives in these
        case MenuEntry::Kind::Label: {
            QAction *a = menu->addAction(icon, e.caption);
            a->setObjectName(QString::fromLatin1(e.name));
            // Labels show as disabled actions, so they can't be triggered.
            a->setEnabled(false);
            break;
        }
        case MenuEntry::Kind::Item:
        case MenuEntry::Kind::Other: {
            QAction *a = menu->addAction(icon, e.caption);
            a->setObjectName(QString::fromLatin1(e.name));
            // Entries carrying the recent tag are clickable even when runsCommand() says
            // otherwise; any other item is shown but does nothing.
            const bool runs = e.runsCommand() || e.tag == MenuEntry::kRecentTag;
            if (runs && onClick) {
                // menu is the context, so the connection ends with that menu; the handler gets the
                // copied leaf, not a reference into a model that may be rebuilt.
                QObject::connect(a, &QAction::triggered, menu,
                                 [onClick, leaf = leafOf(e)] { onClick(leaf); });
            }
            break;
        }
        }
    }
}

} // namespace

void MasterMenuBuilder::populate(QMenu *target, const MenuEntry &root, const Handler &onClick,
                                 const ImageLookup &images)
{
    target->clear();
    // Submenus made by addMenu are children of target; clear() leaves them.
    const auto old = target->findChildren<QMenu *>(Qt::FindDirectChildrenOnly);
    for (QMenu *m : old)
        m->deleteLater();
    target->setTitle(root.caption);
    target->setObjectName(QString::fromLatin1(root.name));
    if (images && root.imageIndex >= 0)
        target->setIcon(images(root.imageIndex));
    addChildren(target, root, onClick, images);
}

void MasterMenuBuilder::connectMenu(QMenu *target, MasterMenu &menu, MenuCommandRunner &runner,
                                    const ImageLookup &images)
{
    // QPointers let refill and the click handler do nothing once the runner or the menu model has
    // been destroyed.
    QPointer<MenuCommandRunner> r(&runner);
    QPointer<MasterMenu> source(&menu);
    auto refill = [target, source, r, images] {
        // A model that is not loaded yet leaves the menu's current contents as they are.
        if (!source || !source->isLoaded() || !r)
            return;
        populate(
            target, source->root(),
            [r](const MenuEntry &e) {
                if (r)
                    r->run_menu_command(e);
            },
            images);
    };
    // Filled once now; later changes refill through the connection below, which target as context
    // removes when the menu widget goes.
    refill();
    // Queued: a click may change the menu, and the action that was clicked
    // must outlive its own signal.
    QObject::connect(&menu, &MasterMenu::menuChanged, target, refill, Qt::QueuedConnection);
    QObject::connect(&runner, &MenuCommandRunner::openUrlRequested, target,
                     [](const QUrl &url) { QDesktopServices::openUrl(url); });
}

void MasterMenuBuilder::connectRecent(QMenu *target, MenuCommandRunner &runner, const ImageLookup &images)
{
    QPointer<MenuCommandRunner> r(&runner);
    // Same guard as in connectMenu; the recent list is turned into a root entry by toMenu() and
    // rebuilt whole each time.
    auto refill = [target, r, images] {
        if (!r)
            return;
        populate(
            target, r->recent().toMenu(),
            [r](const MenuEntry &e) {
                if (r)
                    r->run_menu_command(e);
            },
            images);
    };
    refill();
    // Queued like menuChanged, so a change made during a click rebuilds the menu only after that
    // click's signal returns.
    QObject::connect(&runner, &MenuCommandRunner::recentChanged, target, refill, Qt::QueuedConnection);
}

} // namespace vantix
