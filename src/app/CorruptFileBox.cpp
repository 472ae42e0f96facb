// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CorruptFileBox.h"

#include "services/TbrandingInfo.h"

#include <QMessageBox>

namespace vantix {

CorruptGameListChoice askCorruptFileBox(const QString &message, QWidget *parent)
{
    // The title is the active branding's short name, and the three buttons map one-to-one onto the
    // three choices below.
    QMessageBox box(QMessageBox::Warning, Branding::active().short_name, message,
                    QMessageBox::Ok | QMessageBox::Ignore | QMessageBox::Cancel, parent);
    // exec() blocks in a local event loop until the box is answered or closed.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return CorruptGameListChoice::Redownload;
    case QMessageBox::Ignore:
        return CorruptGameListChoice::UseDefaultCopy;
    // Cancel and any other result exec() can return land here, so every answer maps to a choice.
    default:
        return CorruptGameListChoice::Quit;
    }
}

} // namespace vantix
