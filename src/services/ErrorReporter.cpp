// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/ErrorReporter.h"

#include "engine/Tpacket.h"
#include "services/AppMessages.h"
#include "services/DebugLog.h"
#include "services/ErrorCodes.h"
#include "services/PacketPage.h"
#include "services/StartupLog.h"

namespace vantix {

void reportPacketError(int code, const Tpacket &packet)
{
    // The packet is copied into a shared read-only object so the queued signal can carry it to the
    // main thread after the caller's own packet is gone.
    emit AppMessages::instance().error(code, std::make_shared<const Tpacket>(packet));
}

ErrorReporter::ErrorReporter(std::function<QString()> installdir, QObject *parent)
    : QObject(parent), m_installdir(std::move(installdir))
{
    // The context text of DebugLog reports is dropped and no packet is passed, so these reports
    // never write packet.html.
    connect(&DebugLog::instance(), &DebugLog::error, this,
            [this](int code, const QString &) { report(code); });
    connect(&AppMessages::instance(), &AppMessages::error, this,
            [this](int code, const std::shared_ptr<const Tpacket> &context) { report(code, context.get()); });
}

bool ErrorReporter::report(int code, const Tpacket *context)
{
    // A dropped report writes no line and no page and does not restart the hold-off.
    if (m_holdOff.active())
        return false;
    const QString message = errorMessage(code);
    debugLog(LevelAlert, errorLine(code));
    if (isPacketError(code) && context) {
        // With no callback or an empty folder the page is skipped, but the alert line has already
        // been written.
        const QString dir = m_installdir ? m_installdir() : QString();
        if (!dir.isEmpty()) {
            PacketPage::Info info;
            info.revisionText = StartupLog::revisionText();
            info.osVersion = PacketPage::osVersion();
            info.code = code;
            info.message = message;
            info.when = QDateTime::currentDateTime();
            PacketPage::write(dir + QStringLiteral("/packet.html"), info, *context);
        }
    }
    // Each handled report restarts the hold-off at six ticks, so a burst of errors gives one alert
    // until the interface timer counts it down.
    m_holdOff.set(HoldOff::AfterError);
    emit reported(code, message);
    return true;
}

} // namespace vantix

#include "moc_ErrorReporter.cpp"
