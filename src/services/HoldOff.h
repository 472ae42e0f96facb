// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vantix {

// The main window's general hold-off counter: counted down once per tick of
// the interface timer; while above zero, error reports are dropped and
// refresh commands do nothing. Main thread only.
class HoldOff
{
public:
    static constexpr int AfterError = 6;
    static constexpr int AfterClose = 16;
    static constexpr int AfterStop = 2;

    int ticks() const { return m_ticks; }
    bool active() const { return m_ticks > 0; }
    void set(int ticks) { m_ticks = ticks < 0 ? 0 : ticks; }
    void tick()
    {
        if (m_ticks > 0)
            --m_ticks;
    }

private:
    int m_ticks = 0;
};

} // namespace vantix
