// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestData.h"

#include <QFile>
#include <gtest/gtest.h>

namespace vantix::test {

QString dataPath(const QString &relative)
{
    // VANTIX_TEST_DATA is a string literal pasted in front of "/", so the data root is fixed at
    // build time.
    return QStringLiteral(VANTIX_TEST_DATA "/") + relative;
}

QByteArray readData(const QString &relative)
{
    QFile file(dataPath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        // Records a non-fatal failure and returns empty bytes, so the calling test goes on and
        // fails on its own checks too.
        ADD_FAILURE() << "missing test data " << relative.toStdString();
        return {};
    }
    return file.readAll();
}

} // namespace vantix::test
