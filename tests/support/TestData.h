// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace vantix::test {

// Path of a file under tests/data (fixtures copied into the project).
QString dataPath(const QString &relative);

// Whole contents of a file under tests/data; fails the current test when missing.
QByteArray readData(const QString &relative);

} // namespace vantix::test
