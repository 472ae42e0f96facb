// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>

namespace vantix {

// The desktop keychain as the secret store sees it: one blocking call per
// password. The window program installs the real one (QtKeychainAccess) at
// start; a program that never installs one (the query tool) carries no
// keychain or D-Bus code and keeps passwords for the session only.
class KeychainAccess
{
public:
    enum class Outcome { Done, NotFound, Failed };
    struct Reply
    {
        Outcome outcome = Outcome::Failed;
        QString text;      // the password read
        QString errorText; // why it failed
    };

    virtual ~KeychainAccess() = default;
    virtual Reply read(const QString &service, const QString &key) = 0;
    virtual Reply write(const QString &service, const QString &key, const QString &secret) = 0;
    virtual Reply remove(const QString &service, const QString &key) = 0;

    // Used by every secret store created afterwards; null takes it away.
    static void install(std::shared_ptr<KeychainAccess> access);
    static std::shared_ptr<KeychainAccess> installed();
};

} // namespace vantix
