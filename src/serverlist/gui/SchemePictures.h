// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "serverlist/ColourScheme.h"

#include <QString>

class QAbstractItemView;
class QWidget;

namespace vantix {

// The picture file a scheme names: the path as given when that file
// exists, else the same name under the installation folder; empty when
// neither exists.
QString resolveSchemePicture(const QString &path, const QString &installDir);

// Shows the picture behind the view's rows (tiled) and returns the path
// kept. A missing or unreadable file switches the picture off and returns
// an empty path, so the scheme forgets it. An empty path only switches off.
QString applyBackgroundPicture(QAbstractItemView *view, const QString &path, const QString &installDir);
bool hasBackgroundPicture(const QAbstractItemView *view);

// The scheme's tree pictures on the windows under root, found by their
// object names: "serverlist" (VX_SL_BACKGROUND), "serverinfo"
// (VX_SH_BACKGROUND), "playerlist" and "rulelist" (VX_PL_BACKGROUND).
// Paths that could not be used are cleared in the scheme.
void applySchemePictures(QWidget *root, ColourScheme &scheme, const QString &installDir);

} // namespace vantix
