// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QNetworkProxy>
#include <QString>

namespace vantix {

class Settings;

// The user's HTTP proxy ("httpproxy_*" settings). The password is read from
// the keychain-backed secret store and only ever handed to the proxy object.
struct HttpProxySettings
{
    bool enabled = false;
    QString host;
    int port = 0;
    QString user;
    QString password;

    static HttpProxySettings fromSettings(Settings &settings);
    // No proxy when not enabled or no host is set; basic authentication when
    // a user name is given.
    QNetworkProxy toProxy() const;
};

} // namespace vantix
