// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <optional>

namespace vantix {

// Read-only view of one hive file of a Wine prefix ("system.reg" holds
// HKEY_LOCAL_MACHINE, "user.reg" HKEY_CURRENT_USER). Only string values are
// kept: installation records are strings. Keys and value names compare
// without regard to case, as Windows does.
class WineRegistry
{
public:
    static WineRegistry parse(QByteArrayView bytes);
    // An empty registry when the file is missing or unreadable.
    static WineRegistry load(const QString &path);

    bool isEmpty() const { return m_values.isEmpty(); }
    // A value of a key given as "SOFTWARE\Id\Quake III Arena" (leading and
    // trailing backslashes ignored; "" or "@" names the default value). A
    // 32-bit program on a 64-bit prefix records under "Software\Wow6432Node",
    // which Windows hides from it; that key is tried second.
    std::optional<QString> value(const QString &keyPath, const QString &valueName) const;

    // The Linux path of a Windows path ("C:\Games\Quake3\quake3.exe") inside a
    // Wine prefix, through its "dosdevices" drive links, each component
    // matched without regard to case. Empty for anything that is not a
    // drive-letter path or that climbs out with "..".
    static QString toLinuxPath(const QString &prefix, const QString &windowsPath);

private:
    static QString normalKey(const QString &keyPath);

    // key (lower case, single backslashes) -> value name (lower case) -> value
    QHash<QString, QHash<QString, QString>> m_values;
};

} // namespace vantix
