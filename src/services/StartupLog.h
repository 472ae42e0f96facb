// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// One fixed line of the startup or shutdown log with its level.
struct LogLine
{
    int level;
    const char *text;
    QString toString() const { return QString::fromLatin1(text); }
    void write() const; // to the debug log
};

// The fixed lines the program writes while starting and stopping, in the
// order the main window writes them, and the texts built from run-time
// values. Nothing here decides what runs; the window calls these in order.
namespace StartupLog {

inline constexpr const char *kBuildNumber = "123";
inline constexpr const char *kRevisionLiteral = "$Revision: 1.91 $";

// "Revision 1.91": everything up to and including the first blank of the
// literal is deleted, then the last character, then the rest is trimmed.
QString revisionFrom(const QString &literal);
QString revisionText();

// "Vantix CVS " + revision + " build#123 initialising..." (level 2)
QString initialisingLine();
// Status bar panel 0: "CVS " + revision + " build 123"
QString statusBarText();
// "Binding to all available network adapters" / "Binding to specific (n) network adapter" (level 0)
QString adapterLine(int adapter);
// level 1
QString steamModeLine(bool steamMode);
// The box shown when installdir is unusable; the value shown is the one found
// (empty when there is none).
QString installdirErrorText(const QString &homePage, const QString &registryPath, const QString &value = {});

// FormCreate, in order.
inline constexpr LogLine CheckingPrimary{2, "Checking Primary Command line options"};
inline constexpr LogLine VariablesInitiated{0, "Startup Variables initiated OK"};
inline constexpr LogLine HelperClassesInitiated{0, "Helper Classes initiated OK"};
inline constexpr LogLine DdeInitiated{0, "DDE initiated OK"};
inline constexpr LogLine VudpInitiated{0, "VUDP initiated OK"};
inline constexpr LogLine RconManagerInitiated{0, "RCON manager initiated OK"};
inline constexpr LogLine BuildingBuddyLists{0, "Building Buddy Lists"};
inline constexpr LogLine SecondaryHelpersInitiated{0, "Secondary Helper Classes initiated OK"};
inline constexpr LogLine NodesInitiated{0, "Nodes initiated OK"};
inline constexpr LogLine InitiatingSubsystems{0, "Initiating subsystem variables and interfaces"};
inline constexpr LogLine BuildingGameDatabase{0, "Building Game Database"};
inline constexpr LogLine BuildingFilterMenu{0, "Building Filter/Serverlist menu"};
inline constexpr LogLine BuildingHighlighting{0, "Building Highlighting Entries"};
inline constexpr LogLine PrimaryComplete{2, "Primary Startup Procedures Complete.. Activating Interfaces"};
inline constexpr LogLine RestoringState{0, "Restoring State..."};
// Second stage.
inline constexpr LogLine CheckingTertiary{2, "Checking Tertiary Command line options"};
inline constexpr LogLine LoadingMasterMenu{2, "Loading Master Server Menu..."};
inline constexpr LogLine DisplayingNews{0, "Displaying News..."};
inline constexpr LogLine ForcingGameDetection{
    2,
    "Forcing update of game detection routines : Re-detecting all available games from windows registry..."};
// FormClose, in order.
inline constexpr LogLine StartingShutdown{2, "Starting Shutdown Procedures..."};
inline constexpr LogLine SecondaryShutdown{2, "Running Secondary Shutdown Procedures..."};
inline constexpr LogLine ClosingRconManager{0, "Closing rcon_manager..."};
inline constexpr LogLine ClosingVudp{0, "Closing VUDP..."};
inline constexpr LogLine ClosingDdeControl{0, "Closing DDEcontrol..."};
inline constexpr LogLine ShutdownComplete{2, "Shutdown Complete. Exiting."};

} // namespace StartupLog

} // namespace vantix
