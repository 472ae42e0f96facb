// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/TbrandingInfo.h"

#include <QStringList>
#include <mutex>

namespace vantix {

namespace {

// Host names of the web servers. Plain HTTP, as the web scripts have always
// been served.
const QString kProductServer = QStringLiteral("http://www.vantix4.net");
// The partner branding takes its scripts from this host and its pages from the next one.
const QString kPartnerScripts = QStringLiteral("http://scripts.playdock.net");
const QString kPartnerSite = QStringLiteral("http://www.playdock.net");

// All five scripts use the same path layout under the given server; only the host differs between
// brandings.
void fillScripts(TbrandingInfo &b, const QString &scriptServer)
{
    b.updates_script = scriptServer + QStringLiteral("/scripts/vantix4/get_updates.php");
    b.menu_script = scriptServer + QStringLiteral("/scripts/vantix4/get_menu.php");
    b.games_script = scriptServer + QStringLiteral("/scripts/vantix4/get_games.php");
    b.join_notice_script = scriptServer + QStringLiteral("/scripts/vantix4/setjoin.php");
    b.back_notice_script = scriptServer + QStringLiteral("/scripts/vantix4/setback.php");
}

// Serialises active() and select() on the one shared record.
std::mutex g_mutex;
// Function-local static, built on first call with the product branding (empty key) and later
// overwritten in place by select().
TbrandingInfo &activeRecord()
{
    static TbrandingInfo record = vBrandingDefinitions(QString());
    return record;
}

} // namespace

// Empty parts are dropped, so leading and trailing backslashes do not count: "\Software\Foo\"
// splits into "Software" and "Foo" and gives "foo".
QString TbrandingInfo::configName() const
{
    const QStringList parts = registry_path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last().toLower();
}

// Starts from a default record; a key matching neither branch returns it unchanged, with empty
// strings, all switches off and update_period 0, so isEmpty() is true.
TbrandingInfo vBrandingDefinitions(const QString &brandKey)
{
    TbrandingInfo b;
    if (brandKey.isEmpty()) {
        b.partner_name.clear();
        b.title = QStringLiteral("Vantix4 ");
        b.short_name = QStringLiteral("Vantix4");
        b.about_caption = QStringLiteral("About");
        // The product checks for updates every 7 days and leaves every interface switch off.
        b.update_period = 7;
        b.updater_file = QStringLiteral("vantix4_webupdate.exe");
        fillScripts(b, kProductServer);
        b.setupwizard_page = kProductServer + QStringLiteral("/scripts/vantix4/setupwizard.php");
        b.news_page = kProductServer + QStringLiteral("/scripts/vantix4/get_news.php");
        b.home_page = kProductServer + QStringLiteral("/");
        // configName() takes its last part as the settings folder name.
        b.registry_path = QStringLiteral("\\software\\northwick\\vantix4\\");
    } else if (brandKey == QLatin1String(kPartnerBrandKey)) {
        // The partner turns on all the interface switches, shows tray icon 1 and checks for
        // updates daily.
        b.partner_name = QStringLiteral("PlayDock");
        b.title = QStringLiteral("PlayDock (powered by Vantix4)");
        b.short_name = QStringLiteral("PlayDock");
        b.about_caption = QStringLiteral("ORVANE");
        b.hide_colour_schemes = true;
        b.hide_debug_controls = true;
        b.idle_tray_icon = 1;
        b.force_game_detection = true;
        b.force_news = true;
        b.update_period = 1;
        b.updater_file = QStringLiteral("playdock_webupdate.exe");
        fillScripts(b, kPartnerScripts);
        b.setupwizard_page = kPartnerSite + QStringLiteral("/site/playdock/setupwizard.html");
        b.news_page = kPartnerSite + QStringLiteral("/site/playdock/news.html");
        b.home_page = kPartnerSite + QStringLiteral("/site/playdock");
        b.registry_path = QStringLiteral("\\software\\playdock\\");
    }
    return b;
}

// Returns a reference to the shared record; a later select() changes what it refers to.
const TbrandingInfo &Branding::active()
{
    std::lock_guard lock(g_mutex);
    return activeRecord();
}

// Overwrites the whole record by assignment, so references from active() stay valid and see the
// new values.
void Branding::select(const QString &brandKey)
{
    std::lock_guard lock(g_mutex);
    activeRecord() = vBrandingDefinitions(brandKey);
}

} // namespace vantix
