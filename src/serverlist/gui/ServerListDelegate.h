// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStyledItemDelegate>

namespace vantix {

class ServerListModel;

// Keeps each cell's own colour readable on a selected row while the list
// has the focus (the list's selected-text rule).
class ServerListDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    ServerListDelegate(ServerListModel *model, QObject *parent);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    ServerListModel *m_model;
};

} // namespace vantix
