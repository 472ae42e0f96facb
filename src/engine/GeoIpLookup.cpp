// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/GeoIpLookup.h"

#include "services/DebugLog.h"

#include <GeoIP.h>
#include <QFile>
#include <QFileInfo>

namespace vantix {

GeoIpLookup::~GeoIpLookup()
{
    if (m_geoip)
        GeoIP_delete(m_geoip);
}

bool GeoIpLookup::openFile(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    if (m_geoip) {
        GeoIP_delete(m_geoip);
        m_geoip = nullptr;
        m_path.clear();
    }
    if (!QFileInfo(path).isFile())
        return false;
    m_geoip = GeoIP_open(QFile::encodeName(path).constData(), GEOIP_MEMORY_CACHE | GEOIP_SILENCE);
    if (m_geoip)
        m_path = path;
    return m_geoip != nullptr;
}

bool GeoIpLookup::open(const QString &installDir)
{
    if (!installDir.isEmpty() && openFile(installDir + QStringLiteral("/GeoIP.dat")))
        return true;
    if (openFile(QString::fromLatin1(kSystemDatabase)))
        return true;
    reportError(-97, QStringLiteral("GeoIP.dat"));
    return false;
}

bool GeoIpLookup::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_geoip != nullptr;
}

QByteArray GeoIpLookup::countryCode(const QByteArray &ipv4) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_geoip)
        return {};
    const char *code = GeoIP_country_code_by_addr(m_geoip, ipv4.constData());
    return code ? QByteArray(code) : QByteArray();
}

} // namespace vantix
