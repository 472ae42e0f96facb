// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// Negative error codes reported through reportError(); the texts are what the
// debug line and the packet page show.
namespace ErrorCode {
inline constexpr int TestError = -999;
inline constexpr int DebugOutputFailed = -21;
inline constexpr int InstallDirMissing = -40;
inline constexpr int CriticalStartup = -26;
inline constexpr int MajorStartup = -27;
inline constexpr int MinorStartup = -28;
inline constexpr int SaveStateFailed = -48;
inline constexpr int LoadStateFailed = -49;
} // namespace ErrorCode

// "Unknown Error Code [" + code + "]" for codes outside the table.
QString errorMessage(int code);
bool isKnownErrorCode(int code);
// Codes whose context is the packet being parsed; they write "packet.html".
bool isPacketError(int code);
// The debug line of a report: "ERROR [" + code + "] " + message.
QString errorLine(int code);

} // namespace vantix
