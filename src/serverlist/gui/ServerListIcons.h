// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QIcon>
#include <QString>

namespace vantix {

// The small pictures of the server list: open and closed category, padlock,
// buddy, proxy, and country flags from the system's flag set.
class ServerListIcons
{
public:
    ServerListIcons();

    const QIcon &categoryOpen() const { return m_open; }
    const QIcon &categoryClosed() const { return m_closed; }
    const QIcon &padlock() const { return m_padlock; }
    const QIcon &buddy() const { return m_buddy; }
    const QIcon &proxy() const { return m_proxy; }
    // The flag of a two-letter country code; null when there is none.
    QIcon flag(const QByteArray &countryCode);

    // Where flag pictures are looked up (<dir>/<code>.png, lower case).
    static QString flagDirectory();

private:
    QIcon m_open, m_closed, m_padlock, m_buddy, m_proxy;
    QHash<QByteArray, QIcon> m_flags;
};

} // namespace vantix
