// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "engine/Tserverdata.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace vantix {

// The join socket of the UDP engine as the join window needs it
// (TgameUDP1::joinquery and flushPingCache).
class JoinQuerySender
{
public:
    virtual ~JoinQuerySender() = default;
    virtual void joinquery(const QByteArray &host, int port, const QByteArray &data) = 0;
    virtual void flushPingCache() = 0;
};

// What one join-time run of the active filter assigned.
struct JoinFilterOutcome
{
    std::optional<QString> commandline;       // VX_commandline
    std::optional<QString> commandlineAppend; // VX_commandline_append
};

// The active filter compiled for the join window; run once at launch.
class JoinFilter
{
public:
    virtual ~JoinFilter() = default;
    // Errors are the filter's own business: an erring run assigns nothing.
    virtual JoinFilterOutcome run(const Tserverdata &server) = 0;
};

class JoinFilterSource
{
public:
    virtual ~JoinFilterSource() = default;
    // The active filter text compiled for one join; null when the text is
    // empty or does not compile.
    virtual std::unique_ptr<JoinFilter> compileActive() = 0;
};

// The anti-cheat client a server may require. On Linux it runs under Wine,
// so it is found by its executable name, not by a window class.
class AntiCheatClient
{
public:
    virtual ~AntiCheatClient() = default;
    virtual bool isRunning() = 0;
    // Asks every running instance to close.
    virtual void requestClose() = 0;
    // Starts the configured client; false with the reason when it cannot.
    virtual bool start(QString *reason) = 0;
};

} // namespace vantix
