// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/HttpProxySettings.h"

#include "services/Settings.h"

namespace vantix {

// When the proxy is off, only enabled is filled and the other fields keep their defaults. The
// password is read only when a user name is set.
HttpProxySettings HttpProxySettings::fromSettings(Settings &settings)
{
    HttpProxySettings p;
    p.enabled = settings.boolean(SettingKey::httpproxy_enable);
    if (!p.enabled)
        return p;
    p.host = settings.string(SettingKey::httpproxy_server).trimmed();
    p.port = settings.integer(SettingKey::httpproxy_port);
    p.user = settings.string(SettingKey::httpproxy_user);
    if (!p.user.isEmpty())
        p.password = settings.string(SettingKey::httpproxy_pass);
    return p;
}

QNetworkProxy HttpProxySettings::toProxy() const
{
    // A port outside 1..65535 also gives no proxy, so the quint16 conversion below never
    // truncates.
    if (!enabled || host.isEmpty() || port <= 0 || port > 65535)
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, host, quint16(port));
    if (!user.isEmpty()) {
        proxy.setUser(user);
        proxy.setPassword(password);
    }
    return proxy;
}

} // namespace vantix
