// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/UpdateScripts.h"

#include "services/Settings.h"
#include "services/TbrandingInfo.h"

#include <QUrl>

namespace vantix {

UpdateScripts UpdateScripts::fromBranding(const TbrandingInfo &branding, const QString &baseOverride)
{
    UpdateScripts s;
    s.updates = rebase(branding.updates_script, baseOverride);
    s.menu = rebase(branding.menu_script, baseOverride);
    s.games = rebase(branding.games_script, baseOverride);
    s.news = rebase(branding.news_page, baseOverride);
    s.downloadPage = branding.home_page;
    // A period of zero or less in the branding falls back to seven days.
    s.periodDays = branding.update_period > 0 ? branding.update_period : 7;
    return s;
}

UpdateScripts UpdateScripts::fromSettings(Settings &settings, const TbrandingInfo &branding)
{
    QString base = settings.string(SettingKey::webscripts_base);
    // A packager or a test harness can move the service for every user
    // that has not chosen a base of their own.
    if (base.trimmed().isEmpty())
        base = qEnvironmentVariable(kBaseEnvironment);
    return fromBranding(branding, base);
}

QString UpdateScripts::rebase(const QString &url, const QString &base)
{
    // A base with characters StrictMode rejects is not valid and leaves the address alone.
    const QUrl b(base.trimmed(), QUrl::StrictMode);
    const QString scheme = b.scheme().toLower();
    // An empty base, one with no host, or a scheme other than http or https changes nothing;
    // "localhost:8080" parses as scheme "localhost" without a host and is ignored.
    if (base.trimmed().isEmpty() || !b.isValid() || b.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return url;
    QUrl u(url);
    // An address that does not parse is returned unchanged rather than rebuilt.
    if (!u.isValid())
        return url;
    u.setScheme(scheme);
    u.setHost(b.host());
    // A base without a port yields -1, which removes the address's own port so the scheme's
    // default applies.
    u.setPort(b.port());
    return u.toString();
}

QString UpdateScripts::versionNumber(const QString &revision)
{
    QString v = revision;
    // Only the first dot goes, and a string without a blank is kept whole: "1.9.1" gives "19.1".
    const qsizetype blank = v.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        v.remove(0, blank + 1);
    const qsizetype dot = v.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        v.remove(dot, 1);
    return v.trimmed();
}

QString UpdateScripts::serviceQuery(const QString &revision, const QString &build,
                                    const QString &gameDefinitionId, const QString &menuVersion)
{
    // The build follows the version number with no separator, so "Revision 1.91" with build "123"
    // sends v=191123; only the two ids are percent-encoded.
    return QStringLiteral("?b=&v=") + versionNumber(revision) + build + QStringLiteral("&gamedefid=") +
           QString::fromLatin1(QUrl::toPercentEncoding(gameDefinitionId)) + QStringLiteral("&masterlistid=") +
           QString::fromLatin1(QUrl::toPercentEncoding(menuVersion));
}

QString UpdateScripts::newsQuery(const QString &revision, const QString &build, const QString &user)
{
    return QStringLiteral("?b=&v=") + versionNumber(revision) + build + QStringLiteral("&u=") +
           QString::fromLatin1(QUrl::toPercentEncoding(user));
}

} // namespace vantix
