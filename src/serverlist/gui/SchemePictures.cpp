// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/SchemePictures.h"

#include "serverlist/gui/ServerListModel.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>

namespace vantix {
namespace {

// Names of the two dynamic properties kept on each view: the first records whether a picture is
// shown and is what hasBackgroundPicture reads; the second holds the plain Base colour the view
// had before its first picture.
const char *const kPictureProperty = "vantixBackgroundPicture";
const char *const kPlainBaseProperty = "vantixPlainBase";

// True only for something that exists and is a regular file, so a folder with the scheme's name is
// not taken as a picture.
bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

QString resolveSchemePicture(const QString &path, const QString &installDir)
{
    if (path.isEmpty())
        return {};
    // The path as given is tried first; a relative one is resolved against the process's working
    // folder, and only when that fails is the installation folder tried.
    if (isFile(path))
        return path;
    if (installDir.isEmpty())
        return {};
    const QString under = QDir(installDir).filePath(path);
    return isFile(under) ? under : QString();
}

QString applyBackgroundPicture(QAbstractItemView *view, const QString &path, const QString &installDir)
{
    if (!view)
        return {};
    const QString file = resolveSchemePicture(path, installDir);
    QPixmap picture;
    if (!file.isEmpty())
        picture.load(file);
    QPalette pal = view->palette();
    // The colour the list had before its picture comes back when the
    // picture goes (a picture brush has no colour of its own).
    const QBrush current = pal.brush(QPalette::Base);
    QColor base = current.color();
    // While a picture is shown, Base holds a texture brush, and its colour is not the plain
    // colour; the stored property is used instead.
    if (!current.texture().isNull())
        base = view->property(kPlainBaseProperty).value<QColor>();
    const bool shown = !picture.isNull();
    if (shown) {
        // Stored again on every shown picture, so swapping picture A for picture B still keeps the
        // colour from before A rather than anything taken from A's brush.
        view->setProperty(kPlainBaseProperty, base);
        pal.setBrush(QPalette::Base, QBrush(picture));
    } else {
        pal.setBrush(QPalette::Base, QBrush(base));
    }
    view->setPalette(pal);
    view->setProperty(kPictureProperty, shown);
    // The server list model shades its sort column at half alpha while a picture is shown, so it
    // needs to know.
    if (auto *model = qobject_cast<ServerListModel *>(view->model()))
        model->setBackgroundPictureShown(shown);
    view->viewport()->update();
    // Returns the path as the scheme wrote it, not the resolved file, so the scheme keeps the same
    // name.
    return shown ? path : QString();
}

bool hasBackgroundPicture(const QAbstractItemView *view)
{
    return view && view->property(kPictureProperty).toBool();
}

void applySchemePictures(QWidget *root, ColourScheme &scheme, const QString &installDir)
{
    if (!root)
        return;
    // Every view with that object name gets the picture. The path becomes the result of the last
    // of them. With no such view, the path is left untouched.
    auto apply = [&](const char *name, QString &path) {
        const auto views = root->findChildren<QAbstractItemView *>(QLatin1String(name));
        if (views.isEmpty())
            return;
        QString kept;
        for (QAbstractItemView *view : views)
            kept = applyBackgroundPicture(view, path, installDir);
        path = kept;
    };
    apply("serverlist", scheme.serverListPicture);
    apply("serverinfo", scheme.serverInfoPicture);
    // The player and rule lists share their picture.
    QString players = scheme.playerListPicture;
    // Each list gets its own copy, so one failing does not change the path the other is given; the
    // shared field is cleared if either failed.
    apply("playerlist", players);
    QString rules = scheme.playerListPicture;
    apply("rulelist", rules);
    if (players.isEmpty() || rules.isEmpty())
        scheme.playerListPicture.clear();
}

} // namespace vantix
