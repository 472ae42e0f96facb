// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ConsoleLog.h"
#include "app/ProgramWiring.h"
#include "platform/QtKeychainAccess.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignals.h"
#include "services/DebugLog.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantix4"));
    QApplication::setOrganizationName(QStringLiteral("vantix4"));
    // Saved passwords go to the desktop keychain; installed before anything
    // opens the settings.
    vantix::QtKeychainAccess::installForProgram();

    // One instance per user: a second start brings the first to the front
    // and leaves without a word. The local socket needs the application
    // object, so the guard comes right after it.
    vantix::SingleInstanceGuard guard;
    const auto role = guard.claim();
    if (role == vantix::SingleInstanceGuard::Role::Secondary)
        return 0;
    vantix::ConsoleLog console;
    if (role == vantix::SingleInstanceGuard::Role::Failed)
        vantix::debugLog(vantix::LevelAlert,
                         QStringLiteral("Single instance check unavailable: ") + guard.errorString());

    vantix::ProgramWiring::Options options;
    options.arguments = QApplication::arguments().mid(1);
    vantix::ProgramWiring wiring(std::move(options));
    const bool started = wiring.start();
    vantix::TForm1 *window = wiring.window();
    if (!started || !window) {
        // The window (if any) closes on its own; let it log its last lines.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        app.exec();
        // A bad command line is a failed start; quitting over a corrupt game
        // list is the user's choice.
        return window && !window->primaryOptions().valid ? 1 : 0;
    }

    QObject::connect(&guard, &vantix::SingleInstanceGuard::raiseRequested, window, [window] {
        window->showNormal();
        window->raise();
        window->activateWindow();
    });
    // Logout and Ctrl-C close the program as its window's close does.
    vantix::TerminationSignals signals_;
    QObject::connect(&signals_, &vantix::TerminationSignals::terminationRequested, &wiring, [&wiring](int) {
        wiring.close();
        // Other windows (a message box) must not keep a
        // terminated program alive.
        QCoreApplication::quit();
    });

    window->show();
    // The second stage runs once every window exists and the loop runs.
    QTimer::singleShot(0, window, &vantix::TForm1::lastFormCreated);
    QApplication::setQuitOnLastWindowClosed(true);
    return app.exec();
}
