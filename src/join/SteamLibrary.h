// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace vantix {

// Where Steam for Linux keeps its games: the library folders listed in
// "steamapps/libraryfolders.vdf" of each Steam root, and per game an
// "appmanifest_<id>.acf" naming its folder under "steamapps/common".
class SteamLibrary
{
public:
    // One key/value leaf of a KeyValues (.vdf/.acf) text, with the keys of the
    // blocks around it.
    struct Entry
    {
        QStringList path;
        QString key;
        QString value;
    };

    // Leaves of a KeyValues text; stops quietly at the first malformed token.
    static QList<Entry> parseKeyValues(QByteArrayView bytes);

    // The library folders of these Steam roots: each existing root itself and
    // every folder its libraryfolders.vdf lists, without duplicates.
    static QStringList libraryFolders(const QStringList &steamRoots);

    // The installation folder of a Steam app in any of the libraries, or empty
    // when no library has its manifest. The app id must be digits only.
    static QString appInstallDir(const QStringList &libraries, const QString &appId);
};

} // namespace vantix
