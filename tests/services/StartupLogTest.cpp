// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/StartupLog.h"
#include "services/TbrandingInfo.h"

#include <gtest/gtest.h>

using namespace vantix;

// revisionFrom keeps only the number from a keyword-expanded revision string and puts "Revision"
// before it. The other three texts reuse that number together with the build number 123 this build
// reports.
TEST(StartupLog, RevisionAndBuildTexts)
{
    EXPECT_EQ(StartupLog::revisionFrom("$Revision: 1.91 $"), "Revision 1.91");
    EXPECT_EQ(StartupLog::revisionText(), "Revision 1.91");
    // The initialising line and the status bar text carry the same revision and build. They differ
    // only in wording: "build#123" against "build 123".
    EXPECT_EQ(StartupLog::initialisingLine(), "Vantix CVS Revision 1.91 build#123 initialising...");
    EXPECT_EQ(StartupLog::statusBarText(), "CVS Revision 1.91 build 123");
}

TEST(StartupLog, RunTimeLines)
{
    // -1 selects the wording for binding to every adapter. Any other index is quoted in
    // parentheses, as 2 is here.
    EXPECT_EQ(StartupLog::adapterLine(-1), "Binding to all available network adapters");
    EXPECT_EQ(StartupLog::adapterLine(2), "Binding to specific (2) network adapter");
    EXPECT_EQ(StartupLog::steamModeLine(true),
              "Steam mode is ENABLED - WON masters will not function. F10 to toggle.");
    EXPECT_EQ(StartupLog::steamModeLine(false),
              "Steam mode is DISABLED - WON masters operable. F10 to toggle.");
    // The text joins the support base and registry path given here with installdir. It breaks
    // lines with \n\r and ends with the value quoted as ''.
    EXPECT_EQ(
        StartupLog::installdirErrorText("http://h/", "\\software\\northwick\\vantix4\\"),
        "The Installed Directory registry entry (installdir) is not present or corrupt.\n\rPlease reinstall, "
        "or visit http://h/ for support\n\r\n\rERROR : CurrentUser\\software\\northwick\\vantix4\\installdir "
        "= ''");
    // ShutdownComplete is a fixed message that carries a level alongside its text.
    EXPECT_EQ(StartupLog::ShutdownComplete.level, 2);
    EXPECT_EQ(StartupLog::ShutdownComplete.toString(), "Shutdown Complete. Exiting.");
}

TEST(Branding, ProductAndPartnerRecords)
{
    // An empty partner code gives the product's own record, with update period 7 and no forced
    // news. Its update script sits under the product's script folder on plain http.
    const TbrandingInfo product = vBrandingDefinitions("");
    // title keeps a trailing space, while short_name, checked below, has none.
    EXPECT_EQ(product.title, "Vantix4 ");
    EXPECT_EQ(product.idleTrayHint(), "Vantix4 : Currently Idle");
    EXPECT_EQ(product.update_period, 7);
    EXPECT_FALSE(product.force_news);
    EXPECT_EQ(product.registry_path, "\\software\\northwick\\vantix4\\");
    EXPECT_TRUE(product.updates_script.endsWith("/scripts/vantix4/get_updates.php"));
    EXPECT_TRUE(product.updates_script.startsWith("http://"));

    // A known partner code gives a partner record that reuses the code as its about caption. It
    // shortens the update period to 1 and turns the hiding and forcing flags on.
    const TbrandingInfo partner = vBrandingDefinitions("ORVANE");
    EXPECT_EQ(partner.partner_name, "PlayDock");
    EXPECT_EQ(partner.about_caption, "ORVANE");
    EXPECT_EQ(partner.update_period, 1);
    EXPECT_EQ(partner.idle_tray_icon, 1);
    EXPECT_TRUE(partner.hide_colour_schemes && partner.hide_debug_controls && partner.force_game_detection &&
                partner.force_news);
    EXPECT_EQ(partner.registry_path, "\\software\\playdock\\");
    EXPECT_TRUE(partner.news_page.endsWith("/site/playdock/news.html"));

    // An unknown code gives an empty record rather than falling back to the product one.
    EXPECT_TRUE(vBrandingDefinitions("other").isEmpty());
    // In the test build the active branding is the product record, not a partner one.
    EXPECT_EQ(Branding::active().short_name, "Vantix4");
}
