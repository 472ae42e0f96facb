// SPDX-License-Identifier: GPL-3.0-or-later
// The running program with its update service and masters on loopback: the
// fixture and helpers of the master-menu tests.
#pragma once

#include "app/AppTestKit.h"
#include "app/MasterServices.h"
#include "app/ProgramWiring.h"
#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"
#include "masters/MenuEntry.h"
#include "masters/Tmaintenance.h"
#include "masters/gui/CustomFilterPrompt.h"
#include "masters/gui/NewsPanel.h"
#include "masters/gui/UpdateAlert.h"
#include "masters_http/LocalHttpServer.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace vantix::test {

// A loopback TCP port nobody listens on: a service that is not there.
inline quint16 closedTcpPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// A master on 127.0.0.1 that keeps every datagram it is sent.
class FakeMaster
{
public:
    FakeMaster() { m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }
    // The first datagram, waiting for it up to timeoutMs; empty if none came.
    QByteArray first(int timeoutMs = 5000)
    {
        (void)QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs);
        return m_socket.hasPendingDatagrams() ? m_socket.receiveDatagram().data() : QByteArray();
    }

private:
    QUdpSocket m_socket;
};

// Answers the first visible top-level widget of type W for which act
// returns true, polling until it shows (bounded).
template <typename W> void answerWhenShown(std::function<bool(W *)> act, int timeoutMs = 5000)
{
    auto *timer = new QTimer(qApp);
    auto left = std::make_shared<int>(timeoutMs / 20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, left] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *typed = qobject_cast<W *>(w);
            if (typed && typed->isVisible() && act(typed)) {
                timer->deleteLater();
                return;
            }
        }
        if (--*left <= 0)
            timer->deleteLater();
    });
    timer->start(20);
}

class MasterServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        installDir = prepareProgramHome(m_dir, {});
        ASSERT_TRUE(QDir(installDir).exists());
        Settings &s = Settings::instance();
        // Nothing but what a test asks for: no news, the update check done today.
        s.setBoolean(SettingKey::VX_SHOWNEWS, false);
        s.setString(SettingKey::lastupdatecheck, QDate::currentDate().toString(Qt::ISODate));
        s.setString(SettingKey::webscripts_base, QStringLiteral("http://127.0.0.1:%1").arg(closedTcpPort()));
        for (const char *name : {"gamelist.txt", "gamelist_fallback.txt", "menu_fallback.txt"})
            copyShipped(name);
        m_log = std::make_unique<LogLines>();
    }
    void TearDown() override
    {
        m_log.reset();
        if (wiring)
            wiring->close();
        wiring.reset();
    }

    void copyShipped(const char *name, const char *as = nullptr)
    {
        ASSERT_TRUE(test::copyShipped(installDir, name, as));
    }
    static QByteArray shipped(const char *name)
    {
        QFile f(InstallDir::shippedDataDir() + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeInstalled(const char *name, const QByteArray &bytes)
    {
        QFile f(installDir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readInstalled(const char *name) const
    {
        QFile f(installDir + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool logged(const QString &text) const { return m_log->contains(text); }

    // Starts the program and runs its second stage.
    // flushMenu: let the window rebuild its menus (posted events only).
    void startProgram(MasterServices::Prompts prompts = {}, bool flushMenu = true)
    {
        const int base = freeUdpBase();
        ASSERT_NE(base, 0);
        ProgramWiring::Options options = loopbackOptions(base);
        options.masterPrompts = std::move(prompts);
        wiring = std::make_unique<ProgramWiring>(options);
        ASSERT_TRUE(wiring->start());
        QObject::connect(
            &wiring->masterServices()->maintenance(), &Tmaintenance::transferDone,
            [this](const QString &kind, bool success) { transfers.emplace_back(kind, success); });
        window = wiring->window();
        ASSERT_NE(window, nullptr);
        window->lastFormCreated();
        window->servers()->setHoldoffTicks(0);
        if (flushMenu)
            QCoreApplication::sendPostedEvents();
    }
    QMenu *mastersMenu() const
    {
        return window->menuBar()->findChild<QMenu *>(QLatin1String(MasterMenu::kRootName));
    }
    QAction *menuAction(const QString &name) const { return mastersMenu()->findChild<QAction *>(name); }
    // A transfer of the update service ended (or had ended) this way.
    bool waitTransfer(const QString &kind, bool success)
    {
        const std::pair<QString, bool> wanted(kind, success);
        return QTest::qWaitFor(
            [&] { return std::find(transfers.begin(), transfers.end(), wanted) != transfers.end(); }, 10000);
    }

    QString installDir;
    std::vector<std::pair<QString, bool>> transfers;
    std::unique_ptr<ProgramWiring> wiring;
    TForm1 *window = nullptr;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<LogLines> m_log;
};

} // namespace vantix::test
