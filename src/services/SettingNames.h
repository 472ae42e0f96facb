// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// Names of the settings that are composed at run time (per column, per dock
// panel or toolbar). Callers build them here instead of writing the text.
namespace SettingNames {

enum class ColumnField { position, width, visible };
enum class DockField { visible, currentdock, dockpos, dockrow, splitheight, splitwidth };

// "column_" n "_position" and friends, n = 0..7 (server list)
QString serverColumn(int n, ColumnField field);
// "playerlistcolumn_" n "_position" / "_width", n = 0..6
QString playerListColumn(int n, ColumnField field);
// "rulelistcolumn_" n "_position" / "_width", n = 0..2
QString ruleListColumn(int n, ColumnField field);
// object name of a dock panel or toolbar + "_visible", "_currentdock", ...
QString dock(const QString &objectName, DockField field);

} // namespace SettingNames

// Subkeys of the settings key.
namespace SettingSubkeys {
inline const QString password_servers = QStringLiteral("password_servers");
inline const QString password_rcon = QStringLiteral("password_rcon");
} // namespace SettingSubkeys

} // namespace vantix
