// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace vantix {

class Settings;
class TForm1;
class TgameUDP1;

// The saved state of the main window and the engine: window position, dock
// and toolbar visibility, list columns and categories, traffic totals,
// network rates and the list's sort. Restored once during startup, saved
// when the window closes. Only what this program has is saved: keys of
// parts that do not exist yet are left as they are.
class AppState
{
public:
    AppState(Settings &settings, TForm1 &window, TgameUDP1 *engine)
        : m_settings(settings), m_window(window), m_engine(engine)
    {
    }

    void setEngine(TgameUDP1 *engine) { m_engine = engine; }

    void restore();
    void save();
    // Traffic totals only (every minute of the run, and within save()).
    void saveStats();

private:
    Settings &m_settings;
    TForm1 &m_window;
    TgameUDP1 *m_engine;
};

} // namespace vantix
