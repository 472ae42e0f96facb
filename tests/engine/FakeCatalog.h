// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/GameCatalog.h"

namespace vantix::test {

// A three-game catalog: Half-Life on 27015, Quake 3 on 27960/27961, and a
// game whose match key is its own unknown code.
class FakeCatalog : public GameCatalog
{
public:
    QList<QByteArray> codesForPort(int port) const override
    {
        if (port == 27015)
            return {"HL"};
        if (port == 27960 || port == 27961)
            return {"Q3"};
        return {};
    }
    QList<QByteArray> codesForMatchKey(const QByteArray &upperKey) const override
    {
        if (upperKey == "OPENARENA")
            return {"Q3", "D3"};
        if (upperKey == "LOOP")
            return {"LOOP"};
        return {};
    }
    QList<PortProbe> defaultPortProbes() const override
    {
        return {{"Q3", 27960}, {"HL", 27015}, {"Q3", 27961}};
    }
};

} // namespace vantix::test
