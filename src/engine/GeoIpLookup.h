// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>

struct GeoIPTag;

namespace vantix {

// Country of an IPv4 address from the legacy GeoIP country database, loaded
// into memory once. libGeoIP writes the last netmask into its handle on every
// lookup, so lookups are serialised; they are short. Safe from any thread.
class GeoIpLookup
{
public:
    GeoIpLookup() = default;
    ~GeoIpLookup();
    GeoIpLookup(const GeoIpLookup &) = delete;
    GeoIpLookup &operator=(const GeoIpLookup &) = delete;

    // Copy reads the whole database (2 MB) at once and never looks at the
    // file again: right for the window, which runs for hours while the file
    // may be replaced. Map pages in only the parts a lookup touches: much
    // cheaper for a short run, but the file must stay as it is meanwhile.
    enum class Load { Copy, Map };

    // Opens installDir + "/GeoIP.dat", else the system's copy. On failure
    // reports error -97 and lookups stay off for the run.
    bool open(const QString &installDir, Load load = Load::Copy);
    // Opens exactly this file (no error report); for tests and tools.
    bool openFile(const QString &path, Load load = Load::Copy);
    bool isOpen() const;
    QString path() const { return m_path; }

    // Two-letter code ("DE"), or empty when unknown or lookup is off.
    QByteArray countryCode(const QByteArray &ipv4) const;

    static constexpr const char *kSystemDatabase = "/usr/share/GeoIP/GeoIP.dat";

private:
    mutable QMutex m_mutex;
    GeoIPTag *m_geoip = nullptr;
    QString m_path;
};

} // namespace vantix
