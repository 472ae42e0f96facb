// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace vantix {

// Echoes every debug line to standard error in the panel's form, so that a
// start without a visible window (a terminal, a session log) still shows
// what the program is doing.
class ConsoleLog : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleLog(QObject *parent = nullptr);

private:
    void write(int level, const QString &text);
};

} // namespace vantix
