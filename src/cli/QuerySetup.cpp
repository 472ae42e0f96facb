// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/QuerySetup.h"

#include "files/ListImporter.h"
#include "filters/FilterScript.h"
#include "join/GameListLoader.h"
#include "platform/SettingsStore.h"
#include "platform/XdgPaths.h"
#include "services/InstallDir.h"
#include "services/Settings.h"
#include "services/TbrandingInfo.h"

#include <QFile>
#include <QFileInfo>

namespace vantix {

namespace {

// Larger than any filter anyone writes by hand.
constexpr qint64 kMaxFilterBytes = 4 * 1024 * 1024;

} // namespace

QuerySetup::QuerySetup() = default;
QuerySetup::~QuerySetup() = default;

// The error pointer is always written on failure, so it must not be null. On failure m_settings is
// left as it was. The name and script are stored only after the script compiles.
bool QuerySetup::loadFilter(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    // The size is checked before readAll() so that a huge file is never pulled into memory.
    if (file.size() > kMaxFilterBytes) {
        *error = QStringLiteral("%1: too large for a filter script").arg(path);
        return false;
    }
    const QString script = QString::fromUtf8(file.readAll());
    FilterDiagnostic diagnostic;
    // The compile is only a check that gives line and column diagnostics. Only the script text is
    // kept, for the query run to use.
    if (!FilterScript::compile(script, &diagnostic)) {
        *error = path + QStringLiteral(": ") + diagnostic.toString();
        return false;
    }
    // The name is the file name without its last suffix: "/x/my.filter.js" gives "my.filter". A
    // name that comes out empty, or equal to kNoFilterName, is replaced with a fixed name.
    m_settings.filterName = QFileInfo(path).completeBaseName();
    if (m_settings.filterName.isEmpty() || m_settings.filterName == QLatin1String(kNoFilterName))
        m_settings.filterName = QStringLiteral("vantix4-query filter");
    m_settings.filterScript = script;
    return true;
}

void QuerySetup::loadSettingsAndGames()
{
    // The settings folder is the XDG config home joined to the branding's config name, e.g.
    // "/home/u/.config" + "/" + name.
    const QString directory = XdgPaths::configHome() + QLatin1Char('/') + Branding::active().configName();
    // A read-only store: a query tool must never change the program's settings.
    m_store = std::make_unique<Settings>(
        std::make_unique<SettingsStore>(directory, SettingsStore::Access::ReadOnly), true);
    // Only the packet rate, byte rate and ARMS flag are copied into the engine settings. The store
    // stays open in m_store.
    const Settings &settings = *m_store;
    UdpEngineConfig &engine = m_settings.engine;
    engine.packetRate = settings.integer(SettingKey::network_packetrate);
    engine.byteRate = settings.integer(SettingKey::network_byterate);
    engine.arms = settings.boolean(SettingKey::network_arms);
    QString installDir = settings.string(SettingKey::installdir);
    // The installation folder that is resolved here is used twice: as the engine's install folder
    // and as the first place to look for the game list.
    if (installDir.isEmpty())
        installDir = InstallDir::defaultPath();
    engine.installDir = installDir;

    // Servers whose protocol is named never need the list.
    const QString fileName = QLatin1Char('/') + QLatin1String(GameListLoader::kFileName);
    // The candidate files are in order of preference: the user's copy in the installation folder,
    // then the shipped one. This replaces the empty-list catalogue that the header creates.
    m_games = std::make_unique<GameListOnDemand>(
        QStringList{installDir + fileName, InstallDir::shippedDataDir() + fileName});
}

bool QuerySetup::readListFile(const QString &path, const ServerVisit &visit, QStringList *problems,
                              QString *error)
{
    ListImporter::Options options;
    options.resolve = &ListImporter::resolveHostName;
    // Only the address and game code are kept: a whole record per line of
    // a large list is far more, and costs more to make than the line.
    options.addresses = [&visit](const ListAddress &server) {
        visit(server.ip, server.port, server.gametype);
    };
    ListImporter importer(options);
    ImportResult result;
    // Messages name standard input "<stdin>" rather than "-".
    const QString shown = path == QLatin1String("-") ? QStringLiteral("<stdin>") : path;
    if (path == QLatin1String("-")) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            *error = QStringLiteral("standard input cannot be read");
            return false;
        }
        // -1 tells the importer that the input size is unknown.
        result = importer.importDevice(in, -1);
    } else {
        // A list may come from a pipe as well: process substitution
        // (--file <(...)) and /dev/stdin name one, and it has no size.
        const QFileInfo info(path);
        if (!info.exists()) {
            *error = QStringLiteral("%1: no such file").arg(path);
            return false;
        }
        if (info.isDir()) {
            *error = QStringLiteral("%1: is a folder, not a list file").arg(path);
            return false;
        }
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: %2").arg(path, in.errorString());
            return false;
        }
        // Only a regular file reports a real size. For a pipe, size() has no meaning, so -1 is
        // passed.
        result = importer.importDevice(in, info.isFile() ? in.size() : -1);
    }
    // A read error reported by the importer fails the whole call, but servers already passed to
    // visit stay visited.
    if (!result.error.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(shown, result.error);
        return false;
    }
    // Input of zero lines is not an error and visits nothing. Only non-empty input in no known
    // format fails.
    if (result.format == ImportFormat::Unrecognised && result.lines > 0) {
        *error = QStringLiteral("%1: line 1: not a server list format this program reads").arg(shown);
        return false;
    }
    for (const ImportBadLine &bad : result.badLines)
        problems->append(QStringLiteral("%1: line %2: not a server address: \"%3\"")
                             .arg(shown)
                             .arg(bad.line)
                             .arg(QString::fromLatin1(bad.text)));
    // badLines may hold fewer entries than badLineCount. The rest are summed: 120 bad lines with
    // 100 listed adds "20 more bad lines".
    if (result.badLineCount > result.badLines.size())
        problems->append(QStringLiteral("%1: %2 more bad lines")
                             .arg(shown)
                             .arg(result.badLineCount - result.badLines.size()));
    return true;
}

} // namespace vantix
