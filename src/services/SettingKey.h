// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <optional>

namespace vantix {

// The kind of value a key holds. Secret is its own kind, separate from String; in the table below
// only httpproxy_pass uses it. Each kind fills one default column of SettingSpec: Integer and
// Boolean rows give integerDefault (Boolean as 0 or 1, e.g. network_arms 1, httpproxy_enable 0)
// and leave textDefault empty, while String and Secret rows give textDefault and leave
// integerDefault at 0.
enum class SettingType { String, Integer, Boolean, Secret };

// Every named value of the settings key, with its type and the default used
// when the value is missing. HAS = 0 marks keys without a default ("design
// value", or applied only when present); read them through Settings::exists.
// X(name, type, has default, integer default, text default)
#define VANTIX_SETTING_KEYS(X)                                                                               \
    /* window position */                                                                                    \
    X(formposition_state, String, 0, 0, "")                                                                  \
    X(formposition_top, Integer, 0, 0, "")                                                                   \
    X(formposition_left, Integer, 0, 0, "")                                                                  \
    X(formposition_width, Integer, 0, 0, "")                                                                 \
    X(formposition_height, Integer, 0, 0, "")                                                                \
    /* menu */                                                                                               \
    X(filter, String, 1, 0, "")                                                                              \
    /* categories of the server list */                                                                      \
    X(category0open, Boolean, 1, 0, "")                                                                      \
    X(category1open, Boolean, 1, 0, "")                                                                      \
    X(category2open, Boolean, 1, 0, "")                                                                      \
    /* statistics */                                                                                         \
    X(stats_bytecount, String, 1, 0, "0")                                                                    \
    X(stats_packetcount, String, 1, 0, "0")                                                                  \
    X(stats_uptime, String, 0, 0, "")                                                                        \
    X(stats_gametime, String, 0, 0, "")                                                                      \
    X(stats_jointime, String, 0, 0, "")                                                                      \
    X(stats_joincount, Integer, 1, 0, "")                                                                    \
    /* network and proxy */                                                                                  \
    X(network_arms, Boolean, 1, 1, "")                                                                       \
    X(network_packetrate, Integer, 1, 100, "")                                                               \
    X(network_byterate, Integer, 1, 30000, "")                                                               \
    X(network_adapter, String, 1, 0, "0")                                                                    \
    X(httpproxy_enable, Boolean, 1, 0, "")                                                                   \
    X(httpproxy_server, String, 1, 0, "")                                                                    \
    X(httpproxy_port, Integer, 1, 0, "")                                                                     \
    X(httpproxy_user, String, 1, 0, "")                                                                      \
    X(httpproxy_pass, Secret, 1, 0, "")                                                                      \
    /* other settings */                                                                                     \
    X(filter_descent3server, Boolean, 1, 1, "")                                                              \
    X(format_pkname, Boolean, 1, 1, "")                                                                      \
    X(format_q3name, Boolean, 1, 1, "")                                                                      \
    X(format_mainformalpha, Boolean, 1, 0, "")                                                               \
    X(format_joinformalpha, Boolean, 1, 0, "")                                                               \
    X(format_mainformalphaamount, Integer, 1, 170, "")                                                       \
    X(format_joinformalphaamount, Integer, 1, 170, "")                                                       \
    X(format_showrules, Boolean, 1, 1, "")                                                                   \
    X(format_sortplayers, Boolean, 1, 1, "")                                                                 \
    X(format_showflags, Boolean, 1, 1, "")                                                                   \
    X(formsnap, Boolean, 1, 1, "")                                                                           \
    X(formsnap_amount, Integer, 1, 20, "")                                                                   \
    X(format_alwaysshowfiltered, Boolean, 1, 0, "")                                                          \
    X(format_autoexpandbuddies, Boolean, 1, 0, "")                                                           \
    X(format_q3ping, Boolean, 1, 1, "")                                                                      \
    X(format_hltime, Boolean, 1, 1, "")                                                                      \
    X(format_showtexttype, Boolean, 1, 1, "")                                                                \
    X(format_showtextcountry, Boolean, 1, 1, "")                                                             \
    X(winamp_support, Boolean, 1, 0, "")                                                                     \
    X(winamp_away, Integer, 1, 2, "")                                                                        \
    X(winamp_back, Integer, 1, 2, "")                                                                        \
    X(clipboard_altx, String, 1, 0,                                                                          \
      "%hostname% (%ip%:%queryport%) : %ping%ms | Map: %map% | Slots: %currentplayers%/%maxplayers% | "      \
      "%country%")                                                                                           \
    X(join_closeafter, Boolean, 1, 0, "")                                                                    \
    X(join_notify, Boolean, 1, 0, "")                                                                        \
    X(VX_LAUNCHINFODIR, String, 1, 0, "c:")                                                                  \
    X(VX_LAUNCHINFO, Boolean, 1, 0, "")                                                                      \
    X(miranda_support, Boolean, 1, 0, "")                                                                    \
    X(miranda_awaymode, Integer, 1, 2, "")                                                                   \
    X(miranda_backmode, Integer, 1, 0, "")                                                                   \
    X(miranda_awaystring, String, 1, 0,                                                                      \
      "%mynick% is away playing %gametype%/%modtype% at %hostname% (%ip%:%queryport%) : %ping%ms | Map: "    \
      "%map% | Slots: %currentplayers%/%maxplayers% | %country%")                                            \
    X(miranda_statctrl, String, 1, 0, "")                                                                    \
    X(aim_support, Boolean, 1, 0, "")                                                                        \
    X(aim_awaystring, String, 1, 0, "is off playing %gametype% %modtype% at %hostname% %ip%:%port%")         \
    X(buddy_searchenabled, Boolean, 1, 0, "")                                                                \
    X(buddy_trackenabled, Boolean, 1, 0, "")                                                                 \
    X(buddy_q3strip, Boolean, 1, 0, "")                                                                      \
    X(help_showballoon, Boolean, 1, 1, "")                                                                   \
    X(VX_CLEARLIST, Boolean, 1, 1, "")                                                                       \
    X(VX_CLEARLISTIGNORE, Boolean, 1, 0, "")                                                                 \
    X(VX_AUTOREFRESH, Integer, 1, 0, "")                                                                     \
    X(VX_STEAMMODE, Boolean, 1, 1, "")                                                                       \
    X(VX_PINGLOW, Integer, 1, 75, "")                                                                        \
    X(VX_PINGMEDIUM, Integer, 1, 200, "")                                                                    \
    X(VX_RULES_DISPLAYHIGHLIGHTEDONLY, Boolean, 1, 0, "")                                                    \
    X(VX_SERVERLIST_SINGLECLICK_UPDATE, Boolean, 1, 1, "")                                                   \
    X(VX_WAITFORMASTERFINISH, Boolean, 1, 0, "")                                                             \
    X(VX_USEGSCOUNTRYFILTER, Boolean, 1, 0, "")                                                              \
    X(VX_USERCOUNTRY, String, 1, 0, "")                                                                      \
    X(VX_FILTERQUERY, String, 1, 0, "\\gamedir\\hl2mp\\map\\dm_lockdown")                                    \
    X(VX_SHOWRECENTMASTERS, Boolean, 1, 0, "")                                                               \
    X(anticheat_cheatingdeath_optional, Boolean, 1, 0, "")                                                   \
    /* a documentation address (RFC 5737) with a common game port */                                         \
    X(VX_QUICKTOOLSIP, String, 1, 0, "192.0.2.10:27960")                                                     \
    X(VX_USEWINDOWTHEMES, Boolean, 1, 1, "")                                                                 \
    X(VX_TOOLBARTHEME, String, 1, 0, "SentimoX")                                                             \
    X(VX_USER, String, 1, 0, "")                                                                             \
    X(buddytracking_enable, Boolean, 1, 1, "")                                                               \
    X(buddytracking_autoshow, Boolean, 1, 1, "")                                                             \
    X(p2p_enable, Boolean, 1, 1, "")                                                                         \
    X(p2p_radio_prompt, Boolean, 1, 1, "")                                                                   \
    X(VX_PLAYERCOLUMN_ID, Boolean, 1, 1, "")                                                                 \
    X(VX_PLAYERCOLUMN_PLACE, Boolean, 1, 1, "")                                                              \
    X(VX_PLAYERCOLUMN_TEAM, Boolean, 1, 1, "")                                                               \
    X(VX_PLAYERCOLUMN_PING, Boolean, 1, 1, "")                                                               \
    X(VX_PLAYERCOLUMN_TIME, Boolean, 1, 1, "")                                                               \
    X(VX_PLAYERCOLUMN_SCORE, Boolean, 1, 1, "")                                                              \
    X(VX_PLAYERCOLUMN_NAME, Boolean, 1, 1, "")                                                               \
    X(sort_enabled, Boolean, 0, 0, "")                                                                       \
    X(sort_column, Integer, 0, 0, "")                                                                        \
    X(sort_direction, Integer, 0, 0, "")                                                                     \
    X(playerlistsort_column, Integer, 0, 0, "")                                                              \
    X(playerlistsort_direction, Integer, 0, 0, "")                                                           \
    /* mIRC */                                                                                               \
    X(mirc_enable, Boolean, 1, 0, "")                                                                        \
    X(mirc_ddename, String, 1, 0, "mirc")                                                                    \
    X(mirc_ddetopic, String, 1, 0, "COMMAND")                                                                \
    X(mirc_ddeitem, String, 1, 0, "NULL")                                                                    \
    X(mirc_joingame_enable, Boolean, 1, 1, "")                                                               \
    X(mirc_onjoin, String, 1, 0, "/amsg is off playing %gametype% %modtype% at %hostname% %ip%:%port% ")     \
    X(mirc_onback, String, 1, 0, "/amsg is back from %hostname%")                                            \
    X(mirc_encodespecial_enable, Boolean, 1, 1, "")                                                          \
    X(mirc_rightclicksendtomIRC, String, 1, 0,                                                               \
      "//msg $active \x03"                                                                                   \
      "4,0 %hostname% \x03"                                                                                  \
      "1,0 %ip%:%port% (%gametype%/%modtype%)\x03"                                                           \
      "4,0 Players:%currentplayers%/%maxplayers% Map:%map% Ping:%ping% Country:%country%")                   \
    X(mirc_remotecontrol_enable, Boolean, 1, 0, "")                                                          \
    X(mirc_controlchannel, String, 1, 0, "#vantix")                                                          \
    /* other values of the settings key */                                                                   \
    X(installdir, String, 1, 0, "")                                                                          \
    X(lastlist, String, 1, 0, "")                                                                            \
    X(tablock, String, 1, 0, "")                                                                             \
    X(lastfilter, String, 1, 0, "")                                                                          \
    X(lastupdatecheck, String, 0, 0, "")                                                                     \
    /* web-script server ("http://host:port"); empty = the branding's own */                                 \
    X(webscripts_base, String, 1, 0, "")                                                                     \
    X(VX_SHOWNEWS, Boolean, 1, 1, "")                                                                        \
    X(p2p_allow, String, 1, 0, "")                                                                           \
    X(p2p_deny, String, 1, 0, "")                                                                            \
    X(rcon_servertype, String, 1, 0, "source")                                                               \
    X(anticheat_cheatingdeath, String, 1, 0, "")                                                             \
    X(anticheat_cheatingdeath_params, String, 1, 0, "")                                                      \
    X(custom_prejoin, String, 1, 0, "")                                                                      \
    X(custom_prejoinparams, String, 1, 0, "")                                                                \
    X(custom_prejoin_wait, Boolean, 1, 0, "")                                                                \
    X(custom_postjoin, String, 1, 0, "")                                                                     \
    X(custom_postjoinparams, String, 1, 0, "")                                                               \
    X(custom_postjoin_wait, Boolean, 1, 0, "")                                                               \
    X(custom_onback, String, 1, 0, "")                                                                       \
    X(custom_onbackparams, String, 1, 0, "")                                                                 \
    X(custom_onback_wait, Boolean, 1, 0, "")                                                                 \
    /* Linux launching: the Steam client (empty = "steam" on PATH) and Wine for ".exe" games */              \
    X(steam_client, String, 1, 0, "")                                                                        \
    X(wine, String, 1, 0, "wine")                                                                            \
    /* colour scheme: colours are stored as their tag text */                                                \
    X(VX_CT_TEXTWARNING, String, 1, 0, "<clRed>")                                                            \
    X(VX_CT_TEXTHIGHLIGHT, String, 1, 0, "<clBlue>")                                                         \
    X(VX_CT_TEXTOK, String, 1, 0, "<clGreen>")                                                               \
    X(VX_CT_TEXTBASE, String, 1, 0, "<clBlack>")                                                             \
    X(VX_CT_TEXTBASE2, String, 1, 0, "<clGray>")                                                             \
    X(VX_CT_TEXTFADE, String, 1, 0, "<clSilver>")                                                            \
    X(VX_CT_TEXTFADE2, String, 1, 0, "<clOlive>")                                                            \
    X(VX_CT_HOSTNAME, String, 1, 0, "<clBlack>")                                                             \
    X(VX_CT_MAPNAME, String, 1, 0, "<clBlue>")                                                               \
    X(VX_CS_BUSY, String, 1, 0, "<clRed>")                                                                   \
    X(VX_CS_EMPTY, String, 1, 0, "<clGray>")                                                                 \
    X(VX_CS_NORMAL, String, 1, 0, "<clBlack>")                                                               \
    X(VX_CS_EXPANDED, String, 1, 0, "<clNavy>")                                                              \
    X(VX_CS_NOTQUERIED, String, 1, 0, "<clSilver>")                                                          \
    X(VX_CS_IP, String, 1, 0, "<clGray>")                                                                    \
    X(VX_VT_SORTCOLUMN, String, 1, 0, "<$00F7F7F7>")                                                         \
    X(VX_VT_SELECTEDCOLOUR, String, 1, 0, "<$00E6CBB9>")                                                     \
    X(VX_VT_GRIDLINECOLOUR, String, 1, 0, "<clBtnFace>")                                                     \
    X(VX_VT_SHOWGRIDLINES, Boolean, 1, 1, "")                                                                \
    X(VX_CS_PINGOK, String, 1, 0, "<clGreen>")                                                               \
    X(VX_CS_PINGHIGH, String, 1, 0, "<clOlive>")                                                             \
    X(VX_CS_PINGBAD, String, 1, 0, "<clRed>")                                                                \
    X(VX_CB_BACKGROUND, String, 1, 0, "<clWhite>")                                                           \
    X(VX_RULES_HL_BACKGROUND, String, 1, 0, "<clBtnFace>")                                                   \
    X(VX_RULES_HL, String, 1, 0, "<clRed>")                                                                  \
    X(VX_SL_BACKGROUND, String, 1, 0, "")                                                                    \
    X(VX_HD_BACKGROUND, String, 1, 0, "")                                                                    \
    X(VX_SH_BACKGROUND, String, 1, 0, "")                                                                    \
    X(VX_PL_BACKGROUND, String, 1, 0, "")

// One enumerator per row of VANTIX_SETTING_KEYS, numbered from 0 in row order, so
// formposition_state is 0 and formposition_top is 1. The identifier is also the stored name,
// because SettingKey.cpp stringizes it; that is why names such as VX_PINGLOW keep their upper
// case. Inserting a row anywhere but the end renumbers every later enumerator; the table is built
// from the same macro, so its order check still passes, but any value kept as a number would then
// point at another key.
enum class SettingKey {
// Keeps only the first column of each row, followed by a comma; the other four columns are read by
// the table in SettingKey.cpp.
#define VANTIX_SETTING_ENUM(name, type, has, idef, sdef) name,
    // Expands the whole list into enumerators; the comma left after the last row is allowed in an
    // enum body.
    VANTIX_SETTING_KEYS(VANTIX_SETTING_ENUM)
#undef VANTIX_SETTING_ENUM
};

// The row of one key at run time, built once as a constant table by expanding the same macro, so
// the field order here must match the braces in SettingKey.cpp: key, name, type, has default,
// integer default, text default.
struct SettingSpec
{
    // Equal to the row's index in the table, which settingSpec relies on to index directly instead
    // of searching.
    SettingKey key;
    // The key's name as a string literal, the stringized enumerator, e.g. "installdir"; it lives
    // for the whole program and is read as Latin-1 by settingName and settingKeyFromName.
    const char *name;
    // Tells which default column applies: integerDefault for Integer and Boolean, textDefault for
    // String and Secret.
    SettingType type;
    // False for the rows written with HAS = 0: the window position values, stats_uptime,
    // stats_gametime, stats_jointime, the sort and player list sort values, and lastupdatecheck.
    // Those rows hold 0 and "" in both default columns, and the header asks readers to test
    // Settings::exists before using them.
    bool hasDefault;
    // Default for Integer and Boolean rows, e.g. 100 for network_packetrate, 30000 for
    // network_byterate, 1 (true) for formsnap; 0 in every text row.
    int integerDefault; // integers and booleans
    // Default for String and Secret rows, never null because every row passes a literal, often "";
    // e.g. "wine" for wine and "0" for stats_bytecount. Long defaults are written as adjacent
    // literals that the compiler joins into one string.
    const char *textDefault;
};

// Constant-time lookup by enum value; each SettingKey enumerator has its own row.
const SettingSpec &settingSpec(SettingKey key);
// The number of rows, one per enumerator; with settingSpecAt it lets callers walk every key in
// enum order.
std::size_t settingCount();
// Access by position, for loops from 0 to settingCount() - 1; an index past the end falls back to
// row 0 (formposition_state) instead of reading outside the table.
const SettingSpec &settingSpecAt(std::size_t index);
// The name of a key as a QString, e.g. settingName(SettingKey::installdir) gives "installdir".
QString settingName(SettingKey key);
// The reverse of settingName, by exact, case-sensitive match: "installdir" gives
// SettingKey::installdir, while "InstallDir" or any unknown name gives an empty optional.
std::optional<SettingKey> settingKeyFromName(const QString &name);

} // namespace vantix
