// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace vantix {

// Everything that differs between the product and the partner build: names
// shown to the user, where the settings live, the web scripts, the update
// period and a few interface switches. Filled once before any setting is read.
struct TbrandingInfo
{
    QString partner_name;
    QString title;
    QString short_name;
    QString about_caption;
    bool hide_colour_schemes = false;
    bool hide_debug_controls = false;
    int idle_tray_icon = 0;
    bool force_game_detection = false;
    bool force_news = false;
    int update_period = 0; // days
    QString updater_file;
    QString updates_script;
    QString menu_script;
    QString games_script;
    QString setupwizard_page;
    QString news_page;
    QString home_page;
    QString join_notice_script;
    QString back_notice_script;
    // The settings path, as the program has always named it.
    QString registry_path;

    // Folder name of the settings under the XDG config dir: the last part of
    // the registry path ("vantix4", "playdock"); empty for an empty record.
    QString configName() const;
    // Tray hint while idle: short name + " : Currently Idle".
    QString idleTrayHint() const { return short_name + QStringLiteral(" : Currently Idle"); }
    QString busyTrayHint() const { return short_name + QStringLiteral(" : Processing ..."); }
    bool isEmpty() const { return registry_path.isEmpty(); }
};

// Key of the partner branding; the product passes an empty key.
inline constexpr const char *kPartnerBrandKey = "ORVANE";

// Builds the branding for a key: empty = product, "ORVANE" = partner; any
// other key gives an empty record.
TbrandingInfo vBrandingDefinitions(const QString &brandKey);

// The process-wide branding. Defaults to the product branding; select() is
// called once at startup, before the settings are opened.
class Branding
{
public:
    static const TbrandingInfo &active();
    static void select(const QString &brandKey);
};

} // namespace vantix
