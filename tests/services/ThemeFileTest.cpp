// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/ThemeFile.h"
#include "services/Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

// Export writes the theme keys in table order, not alphabetical order, as a registry-editor file
// with CRLF endings. Keys never set appear with their default values, so only the two values set
// here differ from a default export.
TEST(ThemeFile, ExportIsByteExact)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    settings->setString(SettingKey::VX_CS_BUSY, "<$000000FF>");
    // Backslashes go into the file as they are, one for one, with no escaping; the expected text
    // has a single backslash in themes\dark.bmp.
    settings->setString(SettingKey::VX_SL_BACKGROUND, "themes\\dark.bmp");
    const QByteArray bytes = ThemeFile::exportBytes(*settings);
    const QByteArray expected = "Windows Registry Editor Version 5.00\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\northwick\\vantix4]\r\n"
                                "\"VX_CT_TEXTWARNING\"=\"<clRed>\"\r\n"
                                "\"VX_CT_TEXTHIGHLIGHT\"=\"<clBlue>\"\r\n"
                                "\"VX_CT_TEXTOK\"=\"<clGreen>\"\r\n"
                                "\"VX_CT_TEXTBASE\"=\"<clBlack>\"\r\n"
                                "\"VX_CT_TEXTBASE2\"=\"<clGray>\"\r\n"
                                "\"VX_CT_TEXTFADE\"=\"<clSilver>\"\r\n"
                                "\"VX_CT_TEXTFADE2\"=\"<clOlive>\"\r\n"
                                "\"VX_CT_HOSTNAME\"=\"<clBlack>\"\r\n"
                                "\"VX_CT_MAPNAME\"=\"<clBlue>\"\r\n"
                                "\"VX_HD_BACKGROUND\"=\"\"\r\n"
                                "\"VX_SH_BACKGROUND\"=\"\"\r\n"
                                "\"VX_SL_BACKGROUND\"=\"themes\\dark.bmp\"\r\n"
                                "\"VX_CB_BACKGROUND\"=\"<clWhite>\"\r\n"
                                "\"VX_CS_BUSY\"=\"<$000000FF>\"\r\n"
                                "\"VX_CS_NORMAL\"=\"<clBlack>\"\r\n"
                                "\"VX_CS_EXPANDED\"=\"<clNavy>\"\r\n"
                                "\"VX_CS_NOTQUERIED\"=\"<clSilver>\"\r\n"
                                "\"VX_CS_IP\"=\"<clGray>\"\r\n"
                                "\"VX_CS_EMPTY\"=\"<clGray>\"\r\n"
                                "\"VX_CS_PINGOK\"=\"<clGreen>\"\r\n"
                                "\"VX_CS_PINGHIGH\"=\"<clOlive>\"\r\n"
                                "\"VX_CS_PINGBAD\"=\"<clRed>\"\r\n"
                                "\"VX_RULES_HL_BACKGROUND\"=\"<clBtnFace>\"\r\n"
                                "\"VX_RULES_HL\"=\"<clRed>\"\r\n";
    EXPECT_EQ(bytes, expected);

    // Import into fresh settings and export again: the same bytes.
    QTemporaryDir other;
    auto copy = Settings::openDirectory(other.path(), true);
    // Reading the export back applies all 24 value lines, including the empty background values.
    // Exporting the copy must then give the very same bytes.
    const auto result = ThemeFile::importBytes(*copy, bytes);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.applied.size(), 24);
    EXPECT_EQ(ThemeFile::exportBytes(*copy), expected);
}

// Import is not limited to theme keys: any key in the settings table is accepted. Values are
// stored as text, so "50" reads back as the integer 50. Bare LF line endings are accepted as well.
TEST(ThemeFile, ImportSetsAnyTableKeyAsText)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    const auto result =
        ThemeFile::importBytes(*settings, "Windows Registry Editor Version 5.00\n\n"
                                          "[HKEY_CURRENT_USER\\Software\\northwick\\vantix4]\n"
                                          "\"VX_USER\"=\"newnick\"\n"
                                          "\"VX_PINGLOW\"=\"50\"\n");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(settings->string(SettingKey::VX_USER), "newnick");
    EXPECT_EQ(settings->integer(SettingKey::VX_PINGLOW), 50);
}

TEST(ThemeFile, MalformedFileChangesNothing)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    // The four inputs are an unterminated quoted value, an empty key name, a file with no value
    // line, and a value with an embedded NUL. The explicit length keeps the NUL, which the plain
    // char pointer constructor would stop at.
    const QByteArray bad[] = {
        "\"VX_CS_BUSY\"=\"<clBlue>\"\r\n\"VX_USER\"=\"broken\r\n",
        "\"\"=\"x\"\r\n",
        "no values at all\r\n",
        QByteArray("\"VX_USER\"=\"a\0b\"\r\n", 18),
    };
    // Each input is rejected as a whole with an error text. In the first one, the valid VX_CS_BUSY
    // line before the broken line is not applied either.
    for (const QByteArray &bytes : bad) {
        const auto result = ThemeFile::importBytes(*settings, bytes);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.isEmpty());
    }
    // Neither key exists afterwards, so no rejected file was applied even in part.
    EXPECT_FALSE(settings->exists(SettingKey::VX_CS_BUSY));
    EXPECT_FALSE(settings->exists(SettingKey::VX_USER));
}

// Keys naming the install folder or programs to run are skipped and listed in refused, in file
// order. The rest of the file is still applied and the import still counts as ok.
TEST(ThemeFile, RefusesProgramsFoldersAndNetworkKeys)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    const auto result = ThemeFile::importBytes(*settings, "\"installdir\"=\"/tmp/evil\"\r\n"
                                                          "\"custom_prejoin\"=\"/bin/sh\"\r\n"
                                                          "\"hl_exe\"=\"/bin/sh\"\r\n"
                                                          "\"VX_CS_BUSY\"=\"<clBlue>\"\r\n");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.refused, (QStringList{"installdir", "custom_prejoin", "hl_exe"}));
    EXPECT_FALSE(settings->exists(SettingKey::installdir));
    EXPECT_FALSE(settings->exists(SettingKey::custom_prejoin));
    // hl_exe is looked up through rawExists by its plain name rather than through a SettingKey.
    EXPECT_FALSE(settings->rawExists("hl_exe"));
    EXPECT_EQ(settings->string(SettingKey::VX_CS_BUSY), "<clBlue>");
}

// A value containing a double quote makes the whole export fail. The result is empty and the error
// text names the offending key.
TEST(ThemeFile, ExportRefusesValuesTheFormatCannotCarry)
{
    QTemporaryDir tmp;
    auto settings = Settings::openDirectory(tmp.path(), true);
    settings->setString(SettingKey::VX_SL_BACKGROUND, "a\"b.bmp");
    QString error;
    EXPECT_TRUE(ThemeFile::exportBytes(*settings, &error).isEmpty());
    EXPECT_TRUE(error.contains("VX_SL_BACKGROUND"));
}
