// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "services/StartupLog.h"

namespace vantix {

// Lines of saving and restoring the state. The level-10 lines are written
// only in debug mode (writeVerbose); the two "Finished" lines always.
namespace StateLog {

// Whatever the line's level, it is written only while debug mode is on, so lines that must always
// appear are written with LogLine::write() instead.
void writeVerbose(const LogLine &line);

// Level 10 marks the per-step saving lines; there are 13 of them, ending with the level-2 finished
// line.
inline constexpr LogLine SavingWindowPositions{10, "Saving Window Positions..."};
inline constexpr LogLine SavingMenuSettings{10, "Saving Menu Settings..."};
inline constexpr LogLine SavingToolbarDocks{10, "Saving Toolbar Docks and Visibility..."};
inline constexpr LogLine SavingColumnHeaders{10, "Saving Column Header States..."};
inline constexpr LogLine SavingPlayerlistColumns{10, "Saving Playerlist Column Header States..."};
inline constexpr LogLine SavingRulelistColumns{10, "Saving Rulelist Column Header States..."};
inline constexpr LogLine SavingCategoryStates{10, "Saving Category States..."};
inline constexpr LogLine SavingStats{10, "Saving Stats..."};
inline constexpr LogLine SavingNetworkSettings{10, "Saving Network Settings..."};
inline constexpr LogLine SavingSecuritySettings{10, "Saving Security Settings..."};
inline constexpr LogLine SavingOtherStuff{10, "Saving Other Stuff..."};
inline constexpr LogLine SavingBuddyLists{10, "Saving Buddy Lists..."};
inline constexpr LogLine SavingMasterMru{10, "Saving Master Server MRU List..."};
// Level 2 so the end of saving shows outside debug mode.
inline constexpr LogLine StateSavingFinished{2, "State Saving Finished."};

// Only 10 loading lines, starting with stats; there are none for menu settings, security settings
// or buddy lists, which have saving lines.
inline constexpr LogLine LoadingStats{10, "Loading Stats..."};
inline constexpr LogLine LoadingWindowPositions{10, "Loading Window Positions..."};
inline constexpr LogLine LoadingToolbarDocks{10, "Loading Toolbar Docks and Visibility..."};
inline constexpr LogLine LoadingColumnHeaders{10, "Loading Column Header States..."};
inline constexpr LogLine LoadingPlayerlistColumns{10, "Loading Playerlist Column Header States..."};
// (sic) the line has always read "Ruellist".
inline constexpr LogLine LoadingRulelistColumns{10, "Loading Ruellist Column Header States..."};
// Same level 10 as the others, so written only in debug mode.
inline constexpr LogLine LoadingCategoryStates{10, "Loading Category States..."};
inline constexpr LogLine LoadingNetworkSettings{10, "Loading Network Settings..."};
inline constexpr LogLine LoadingOtherStuff{10, "Loading Other Stuff..."};
inline constexpr LogLine LoadingMasterMru{10, "Loading Master Server MRU List..."};
// Level 2, the closing line of restoring, shown outside debug mode.
inline constexpr LogLine StateLoadingFinished{2, "State Loading Finished."};

} // namespace StateLog

} // namespace vantix
