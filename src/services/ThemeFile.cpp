// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/ThemeFile.h"

#include "platform/AtomicFile.h"
#include "services/Settings.h"

#include <QFile>
#include <QSet>

namespace vantix {

namespace {

// The 24 keys an export writes, in file order; import does not consult this list, so a file may
// set any other key importable() lets through.
constexpr SettingKey kExported[] = {
    SettingKey::VX_CT_TEXTWARNING,
    SettingKey::VX_CT_TEXTHIGHLIGHT,
    SettingKey::VX_CT_TEXTOK,
    SettingKey::VX_CT_TEXTBASE,
    SettingKey::VX_CT_TEXTBASE2,
    SettingKey::VX_CT_TEXTFADE,
    SettingKey::VX_CT_TEXTFADE2,
    SettingKey::VX_CT_HOSTNAME,
    SettingKey::VX_CT_MAPNAME,
    SettingKey::VX_HD_BACKGROUND,
    SettingKey::VX_SH_BACKGROUND,
    SettingKey::VX_SL_BACKGROUND,
    SettingKey::VX_CB_BACKGROUND,
    SettingKey::VX_CS_BUSY,
    SettingKey::VX_CS_NORMAL,
    SettingKey::VX_CS_EXPANDED,
    SettingKey::VX_CS_NOTQUERIED,
    SettingKey::VX_CS_IP,
    SettingKey::VX_CS_EMPTY,
    SettingKey::VX_CS_PINGOK,
    SettingKey::VX_CS_PINGHIGH,
    SettingKey::VX_CS_PINGBAD,
    SettingKey::VX_RULES_HL_BACKGROUND,
    SettingKey::VX_RULES_HL,
};

// Keys a shared file must never set: programs the join runs, folders the
// program reads and writes, and network or security settings.
constexpr SettingKey kRefused[] = {
    SettingKey::installdir,
    SettingKey::network_adapter,
    SettingKey::httpproxy_enable,
    SettingKey::httpproxy_server,
    SettingKey::httpproxy_port,
    SettingKey::httpproxy_user,
    SettingKey::httpproxy_pass,
    SettingKey::VX_LAUNCHINFODIR,
    SettingKey::miranda_statctrl,
    SettingKey::anticheat_cheatingdeath,
    SettingKey::anticheat_cheatingdeath_params,
    SettingKey::custom_prejoin,
    SettingKey::custom_prejoinparams,
    SettingKey::custom_postjoin,
    SettingKey::custom_postjoinparams,
    SettingKey::custom_onback,
    SettingKey::custom_onbackparams,
    SettingKey::p2p_allow,
    SettingKey::p2p_deny,
    SettingKey::p2p_enable,
    SettingKey::mirc_remotecontrol_enable,
    SettingKey::mirc_controlchannel,
};

// Every exported line, the header and blank line included, ends with CR LF.
const QByteArray kCrLf("\r\n");

} // namespace

const QStringList &ThemeFile::exportedKeys()
{
    // Built once on first call, from kExported through settingName.
    static const QStringList keys = [] {
        QStringList list;
        for (SettingKey key : kExported)
            list << settingName(key);
        return list;
    }();
    return keys;
}

// A name is importable only when it maps to a SettingKey and that key is not one of the 22 in
// kRefused.
bool ThemeFile::importable(const QString &name)
{
    const auto key = settingKeyFromName(name);
    // Names outside the table (the program settings named by game
    // definitions among them) are refused too.
    if (!key)
        return false;
    for (SettingKey refused : kRefused) {
        if (*key == refused)
            return false;
    }
    return true;
}

QByteArray ThemeFile::exportBytes(const Settings &settings, QString *error)
{
    QByteArray out;
    // Header: the version line, a blank line, then the section line; none of them holds a double
    // quote, so import skips all three.
    out += "Windows Registry Editor Version 5.00" + kCrLf;
    out += kCrLf;
    out += "[HKEY_CURRENT_USER\\Software\\northwick\\vantix4]" + kCrLf;
    for (SettingKey key : kExported) {
        // string() gives the key's default when it is unset, so each of the 24 keys always gets a
        // line.
        const QString value = settings.string(key);
        // A quote or line break would split the value when the file is read back, so the whole
        // export is refused and nothing is returned.
        if (value.contains(QLatin1Char('"')) || value.contains(QLatin1Char('\n')) ||
            value.contains(QLatin1Char('\r'))) {
            if (error)
                *error =
                    QStringLiteral("The value of %1 cannot be written to a theme file").arg(settingName(key));
            return {};
        }
        // The value is written as it stands, between quotes, with no escaping.
        out += '"' + settingName(key).toUtf8() + "\"=\"" + value.toUtf8() + '"' + kCrLf;
    }
    return out;
}

bool ThemeFile::exportTo(const Settings &settings, const QString &path, QString *error)
{
    // The header alone is never empty, so an empty array means exportBytes refused a value and has
    // already set the error.
    const QByteArray bytes = exportBytes(settings, error);
    if (bytes.isEmpty())
        return false;
    // Goes through AtomicFile, with read and write for the owner and read-only access for group
    // and others.
    return AtomicFile::write(path, bytes, error,
                             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther);
}

ThemeFile::ImportResult ThemeFile::importBytes(Settings &settings, const QByteArray &bytes)
{
    ImportResult result;
    // A NUL byte marks a binary file, which is rejected before any parsing.
    if (bytes.contains('\0')) {
        result.error = QStringLiteral("The theme file is not a text file");
        return result;
    }
    QList<std::pair<QString, QString>> entries;
    // Lines are split on LF and a trailing CR is removed, so both CR LF and LF files parse; lines
    // without a quote, such as the header or blank lines, are skipped.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.contains('"'))
            continue;
        // Example: "X"="1" splits into "", "X", "=", "1", "", five parts; the text between the
        // second and third quotes is not checked, and anything after the fourth quote is ignored.
        const QList<QByteArray> parts = line.split('"');
        // parts: before, name, between, value, after...
        if (parts.size() < 5 || parts[1].isEmpty()) {
            // The reported line number is one-based (n + 1).
            result.error =
                QStringLiteral("Line %1 of the theme file is not a \"name\"=\"value\" line").arg(n + 1);
            return result;
        }
        // Every line is parsed before anything is written, so a malformed line rejects the file
        // with the settings untouched.
        entries.append({QString::fromUtf8(parts[1]), QString::fromUtf8(parts[3])});
    }
    if (entries.isEmpty()) {
        // A file holding only header or blank lines is an error, not an empty success.
        result.error = QStringLiteral("The theme file holds no values");
        return result;
    }
    // Writes are held until the batch ends when the function returns, so the accepted values reach
    // disk in one write.
    SettingsBatch batch(settings);
    for (const auto &[name, value] : entries) {
        // Refused names are skipped and listed, but they do not fail the import.
        if (!importable(name)) {
            result.refused << name;
            continue;
        }
        // Stored as text; Settings converts it when the key is read as a number. A name given
        // twice is written twice: the later value stays and the name is listed twice in applied.
        settings.setRawString(name, value);
        result.applied << name;
    }
    result.ok = true;
    return result;
}

ThemeFile::ImportResult ThemeFile::importFrom(Settings &settings, const QString &path)
{
    QFile file(path);
    // Theme files are a few kilobytes; anything huge is not one.
    constexpr qint64 kLimit = 1024 * 1024;
    // Files over 1 MiB are rejected with the same message as a file that cannot be opened.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLimit) {
        ImportResult result;
        result.error = QStringLiteral("The theme file %1 could not be read").arg(path);
        return result;
    }
    // The file is read whole and parsed in memory.
    return importBytes(settings, file.readAll());
}

} // namespace vantix
