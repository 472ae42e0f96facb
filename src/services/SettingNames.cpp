// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/SettingNames.h"

namespace vantix::SettingNames {

namespace {

// Maps a column field to the ending shared by all three column name builders, so the server,
// player and rule lists use the same suffixes.
QString columnSuffix(ColumnField field)
{
    switch (field) {
    case ColumnField::position:
        return QStringLiteral("_position");
    case ColumnField::width:
        return QStringLiteral("_width");
    case ColumnField::visible:
        return QStringLiteral("_visible");
    }
    // Reached only when field holds a value outside the three enumerators; the empty suffix leaves
    // the name as prefix plus number.
    return {};
}

} // namespace

// Example: serverColumn(3, ColumnField::width) gives "column_3_width". n is not range checked, so
// -1 gives "column_-1_width".
QString serverColumn(int n, ColumnField field)
{
    return QStringLiteral("column_") + QString::number(n) + columnSuffix(field);
}

QString playerListColumn(int n, ColumnField field)
{
    return QStringLiteral("playerlistcolumn_") + QString::number(n) + columnSuffix(field);
}

QString ruleListColumn(int n, ColumnField field)
{
    return QStringLiteral("rulelistcolumn_") + QString::number(n) + columnSuffix(field);
}

// Example: object name "mainToolbar" with DockField::dockpos gives "mainToolbar_dockpos"; a field
// outside the enumerators returns the bare object name.
QString dock(const QString &objectName, DockField field)
{
    switch (field) {
    case DockField::visible:
        return objectName + QStringLiteral("_visible");
    case DockField::currentdock:
        return objectName + QStringLiteral("_currentdock");
    case DockField::dockpos:
        return objectName + QStringLiteral("_dockpos");
    case DockField::dockrow:
        return objectName + QStringLiteral("_dockrow");
    case DockField::splitheight:
        return objectName + QStringLiteral("_splitheight");
    case DockField::splitwidth:
        return objectName + QStringLiteral("_splitwidth");
    }
    return objectName;
}

} // namespace vantix::SettingNames
