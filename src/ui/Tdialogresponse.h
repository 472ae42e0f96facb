// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// The answer of a prompt: which panel (its id), and what was entered.
struct Tdialogresponse
{
    int type = 0;
    int index = 0;
    QString text;
    QString choice;
};

} // namespace vantix
