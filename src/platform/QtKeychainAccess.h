// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/KeychainAccess.h"

namespace vantix {

// The Secret Service through QtKeychain. Jobs talk D-Bus and must run on the
// main thread (the secret store makes sure of that); each waits at most five
// seconds for the service.
class QtKeychainAccess final : public KeychainAccess
{
public:
    Reply read(const QString &service, const QString &key) override;
    Reply write(const QString &service, const QString &key, const QString &secret) override;
    Reply remove(const QString &service, const QString &key) override;

    // Installs it for the program (KeychainAccess::install); false, and
    // nothing installed, in a build without QtKeychain.
    static bool installForProgram();
};

} // namespace vantix
