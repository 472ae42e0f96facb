// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace vantix {

// The type of a complete reply by its leading bytes ("q3", "hl_rules", ...),
// empty when no test matches. The tests run in a fixed order and a later
// match overrides an earlier one, which is how "infostringresponse" wins
// over "info" and "getserversResponse\" over "getserversResponse".
QByteArray packetTypeOf(const QByteArray &data, bool steamMode);

} // namespace vantix
