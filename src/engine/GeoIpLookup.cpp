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

// Any open database is closed first, so a failed open leaves the lookup closed rather than still
// using the old file. Load::Map maps the file; any other choice reads it into memory.
bool GeoIpLookup::openFile(const QString &path, Load load)
{
    QMutexLocker lock(&m_mutex);
    if (m_geoip) {
        GeoIP_delete(m_geoip);
        m_geoip = nullptr;
        m_path.clear();
    }
    if (!QFileInfo(path).isFile())
        return false;
    const int cache = load == Load::Map ? GEOIP_MMAP_CACHE : GEOIP_MEMORY_CACHE;
    m_geoip = GeoIP_open(QFile::encodeName(path).constData(), cache | GEOIP_SILENCE);
    if (m_geoip)
        m_path = path;
    return m_geoip != nullptr;
}

// Tries GeoIP.dat in the install directory first, then kSystemDatabase. If both fail, the error is
// reported once and the lookup stays closed.
bool GeoIpLookup::open(const QString &installDir, Load load)
{
    if (!installDir.isEmpty() && openFile(installDir + QStringLiteral("/GeoIP.dat"), load))
        return true;
    if (openFile(QString::fromLatin1(kSystemDatabase), load))
        return true;
    reportError(-97, QStringLiteral("GeoIP.dat"));
    return false;
}

bool GeoIpLookup::isOpen() const
{
    QMutexLocker lock(&m_mutex);
    return m_geoip != nullptr;
}

// The mutex is held during the lookup so that openFile cannot delete the handle while it is in
// use. An empty result means the database is closed or the address has no country.
QByteArray GeoIpLookup::countryCode(const QByteArray &ipv4) const
{
    QMutexLocker lock(&m_mutex);
    if (!m_geoip)
        return {};
    const char *code = GeoIP_country_code_by_addr(m_geoip, ipv4.constData());
    return code ? QByteArray(code) : QByteArray();
}

} // namespace vantix
