// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/KeychainAccess.h"

#include <mutex>

namespace vantix {

namespace {

// Guards the installed pointer between install and installed.
std::mutex g_mutex;

std::shared_ptr<KeychainAccess> &slot()
{
    static std::shared_ptr<KeychainAccess> access;
    return access;
}

} // namespace

void KeychainAccess::install(std::shared_ptr<KeychainAccess> access)
{
    std::lock_guard lock(g_mutex);
    slot() = std::move(access);
}

std::shared_ptr<KeychainAccess> KeychainAccess::installed()
{
    std::lock_guard lock(g_mutex);
    // Returns a copy of the shared_ptr, so the caller keeps the keychain alive even if install
    // replaces it meanwhile.
    return slot();
}

} // namespace vantix
