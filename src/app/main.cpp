// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/TForm1.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantix4"));
    QApplication::setOrganizationName(QStringLiteral("vantix4"));

    vantix::TForm1::Startup startup;
    startup.arguments = QApplication::arguments().mid(1);
    // Lists, filters and logs live in the per-user data folder.
    startup.installDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(startup.installDir);

    vantix::TForm1 form(std::move(startup));
    form.show();
    // The second stage runs once every window exists and the loop runs.
    QTimer::singleShot(0, &form, &vantix::TForm1::lastFormCreated);
    return app.exec();
}
