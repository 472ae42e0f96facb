// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

class Settings;
struct TbrandingInfo;

// Where the update service and the news page live, and the queries sent to
// them. The addresses come from the branding; the server part can be moved
// elsewhere with the "webscripts_base" setting (a mirror, a local test
// server) while the paths stay.
struct UpdateScripts
{
    QString updates;
    QString menu;
    QString games;
    QString news;
    // Opened in the user's browser when a newer program is offered: Linux
    // packages are not installed by a downloaded program.
    QString downloadPage;
    int periodDays = 7;

    static UpdateScripts fromBranding(const TbrandingInfo &branding, const QString &baseOverride = {});
    // Read when "webscripts_base" is empty.
    static constexpr const char *kBaseEnvironment = "VANTIX4_WEBSCRIPTS_BASE";
    // The branding's addresses moved to the "webscripts_base" setting, if set
    // (else to the base in the environment variable above, if set).
    static UpdateScripts fromSettings(Settings &settings, const TbrandingInfo &branding);
    // The url with its scheme, host and port taken from base
    // ("http://127.0.0.1:8080"); the url unchanged when base is not a web address.
    static QString rebase(const QString &url, const QString &base);

    // "Revision 1.91" -> "191": up to the first blank removed, then the first ".".
    static QString versionNumber(const QString &revision);
    // "?b=&v=" V build "&gamedefid=" G "&masterlistid=" M
    static QString serviceQuery(const QString &revision, const QString &build,
                                const QString &gameDefinitionId, const QString &menuVersion);
    // "?b=&v=" V build "&u=" user (percent-encoded)
    static QString newsQuery(const QString &revision, const QString &build, const QString &user);
};

} // namespace vantix
