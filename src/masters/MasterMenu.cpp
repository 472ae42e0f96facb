// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/MasterMenu.h"

#include "masters/ComponentStream.h"
#include "services/DebugLog.h"

#include <QFile>
#include <QFileInfo>

namespace vantix {

// Returned text is shown with OK, Ignore and Cancel; the "\n\r" pair is part of the text and is
// kept as written.
QString MasterMenu::corruptMessage()
{
    return QStringLiteral(
        "Your Vantix Master Menu Store is corrupt / invalid.\n\rClick OK to re-download the latest "
        "menu file, IGNORE to carry on anyway, or Cancel to close Vantix");
}

MasterMenu::MasterMenu(QObject *parent) : QObject(parent) {}

std::optional<MenuEntry> MasterMenu::parse(const QByteArray &text, QString *error)
{
    // ComponentStream::read fills why on failure, and it is copied out only when the caller passed
    // an error pointer, because error is optional.
    QString why;
    auto stream = ComponentStream::read(text, &why);
    if (!stream) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    // Only a Submenu or an Other root is accepted. A root of any other class gives no menu, and
    // the error names that class.
    const MenuEntry::Kind kind = MenuEntry::kindOf(stream->root().className());
    if (kind != MenuEntry::Kind::Submenu && kind != MenuEntry::Kind::Other) {
        if (error)
            *error = QStringLiteral("the menu root is a %1, not a submenu")
                         .arg(QString::fromLatin1(stream->root().className()));
        return std::nullopt;
    }
    return MenuEntry::fromObject(stream->root(), 0);
}

MasterMenu::ImportResult MasterMenu::import_menu(const QString &path, bool downloadWhenMissing)
{
    ImportResult result;
    QFile file(path);
    // A missing file returns before anything is read or logged. m_root, m_loaded and m_path stay
    // as they were.
    if (!QFileInfo::exists(path)) {
        result.status = ImportStatus::Missing;
        result.error = QStringLiteral("no menu file ") + path;
        if (downloadWhenMissing)
            emit downloadRequested();
        return result;
    }
    if (debugMode())
        debugLog(LevelMilestone, QStringLiteral("Importing Menu Structure"));

    QByteArray text;
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
    } else if (file.size() > kMaxFileSize) {
        result.error = QStringLiteral("larger than %1 bytes").arg(kMaxFileSize);
    } else {
        text = file.readAll();
        if (file.error() != QFileDevice::NoError)
            result.error = file.errorString();
    }
    std::optional<MenuEntry> root;
    // Parsing runs only when the read gave no error, so root stays empty for both read and parse
    // failures and one Corrupt branch reports both.
    if (result.error.isEmpty())
        root = parse(text, &result.error);
    if (!root) {
        result.status = ImportStatus::Corrupt;
        debugLog(LevelAlert, QStringLiteral("Master menu %1 is unusable: %2").arg(path, result.error));
        emit corrupt(path, result.error);
        return result;
    }
    // A root with an unexpected name is only logged; the menu is still loaded.
    if (root->name != kRootName)
        debugLog(LevelAlert, QStringLiteral("Master menu root is named %1, expected %2")
                                 .arg(QString::fromLatin1(root->name), QLatin1String(kRootName)));
    // State is set before menuChanged, so receivers already see the new root and sourcePath().
    m_root = std::move(*root);
    m_loaded = true;
    m_path = path;
    result.status = ImportStatus::Loaded;
    emit menuChanged();
    debugLog(LevelVerbose, QStringLiteral("Import menu finished."));
    return result;
}

} // namespace vantix

#include "moc_MasterMenu.cpp"
