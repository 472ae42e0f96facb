// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "masters/MenuEntry.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

namespace vantix {

// The master-server menu: the item tree read from "menu.txt" (or a
// downloaded menu, "menu_fallback.txt", "defaultmenu.txt"). The window turns
// it into the "&Get Servers ..." submenu whenever menuChanged() is emitted.
// A failed import keeps the menu there was.
class MasterMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kRootName = "menu_MasterServers";
    static constexpr const char *kMenuFile = "menu.txt";
    static constexpr const char *kFallbackFile = "menu_fallback.txt";
    static constexpr const char *kDefaultFile = "defaultmenu.txt";
    // A menu file is a few kilobytes; anything this large is not one.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    enum class ImportStatus { Loaded, Missing, Corrupt };
    struct ImportResult
    {
        ImportStatus status = ImportStatus::Missing;
        QString error;
    };

    // The text of the box shown for a corrupt menu (OK, Ignore, Cancel).
    static QString corruptMessage();

    explicit MasterMenu(QObject *parent = nullptr);

    // Reads a menu file and makes it the menu. A missing file emits
    // downloadRequested() when downloadWhenMissing (the installed menu; not
    // for the fallback copy, which would only loop); a corrupt one emits
    // corrupt() so that the window can ask what to do.
    ImportResult import_menu(const QString &path, bool downloadWhenMissing = true);

    // The menu tree of menu-file text; none (error set) when the text is not
    // a component stream or holds no menu.
    static std::optional<MenuEntry> parse(const QByteArray &text, QString *error = nullptr);

    bool isLoaded() const { return m_loaded; }
    const MenuEntry &root() const { return m_root; }
    // The root's Tag as written: the menu version the update check reports.
    QString version() const { return m_root.tagText; }
    QString sourcePath() const { return m_path; }

signals:
    void menuChanged();
    void downloadRequested();
    void corrupt(const QString &path, const QString &error);

private:
    MenuEntry m_root;
    bool m_loaded = false;
    QString m_path;
};

} // namespace vantix
