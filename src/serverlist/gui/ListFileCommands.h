// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/ListExporter.h"
#include "files/ListImporter.h"
#include "serverlist/ServerListDisplay.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

class QMainWindow;
class QMenu;

namespace vantix {

class ServerListModel;
class TServers;
class Tstatuswindow;

// The file menu's list commands: importing a list file in the background
// with the progress window, and exporting the tree as a server list, CSV,
// address list, JSON or qstat host file.
class ListFileCommands : public QObject
{
    Q_OBJECT
public:
    struct Parts
    {
        QMainWindow *window = nullptr; // its "menu_File" menu gets the commands
        ServerListModel *model = nullptr;
        TServers *servers = nullptr; // queries for imported servers
        Tstatuswindow *progress = nullptr;
    };
    // Asks for a file: save or open, dialog title, filter, default suffix.
    // Empty when the user cancelled.
    using FileChooser =
        std::function<QString(bool save, const QString &title, const QString &filter, const QString &suffix)>;

    explicit ListFileCommands(Parts parts, QObject *parent = nullptr);
    ~ListFileCommands() override;

    void setFileChooser(FileChooser chooser) { m_choose = std::move(chooser); }
    // false: the debug option "On Master Reply don't auto query servers".
    void setAutoQuery(std::function<bool()> autoQuery) { m_autoQuery = std::move(autoQuery); }

    // Reads a list file on a worker thread; the servers join the tree in
    // batches and, for every format but the native one, are queued for a
    // query once the file is read. False while another import runs.
    bool importFile(const QString &path);
    bool importRunning() const { return m_worker.joinable(); }

    // Writes the tree (or one category of it) in a format.
    ListExporter::Result exportTo(ExportFormat format, const QString &path,
                                  std::optional<ServerCategory> category = std::nullopt);

    QMenu *importMenu() const { return m_importMenu; }
    QMenu *exportMenu() const { return m_exportMenu; }

signals:
    void importFinished(const QString &path, qsizetype imported, qsizetype badLines);

private:
    void buildMenus();
    void addExportItems(QMenu *menu, std::optional<ServerCategory> category, const QString &what);
    void exportWithDialog(ExportFormat format, std::optional<ServerCategory> category, const QString &title,
                          const QString &filter, const QString &suffix);
    void receiveBatch(std::vector<ListFileEntry> &&batch);
    void progressReport(qint64 position, qint64 total);
    void finishImport(const QString &path, const ImportResult &result);

    Parts m_parts;
    FileChooser m_choose;
    std::function<bool()> m_autoQuery;
    QMenu *m_importMenu = nullptr;
    QMenu *m_exportMenu = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    struct Queued
    {
        QByteArray ip;
        int port = 0;
        QByteArray gametype;
    };
    std::vector<Queued> m_imported;
    qsizetype m_importedCount = 0;
};

} // namespace vantix
