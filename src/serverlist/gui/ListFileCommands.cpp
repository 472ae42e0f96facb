// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/ListFileCommands.h"

#include "serverlist/gui/ListFileRows.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/TServers.h"
#include "services/DebugLog.h"
#include "ui/TStatusWindow.h"
#include "ui/Tstatuswindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <memory>

namespace vantix {
namespace {

// Builds the status-window settings for an import: a total of -1 yields a hidden window, any other
// total shows the bar at the given position out of that total.
TStatusWindow importReport(int position, int total)
{
    TStatusWindow r;
    r.shown = total != -1;
    r.title = QLatin1String(ListImporter::kProgressTitle);
    r.lines = {QLatin1String(ListImporter::kProgressLine)};
    r.total = total;
    r.position = position;
    r.bar = true;
    return r;
}

} // namespace

ListFileCommands::ListFileCommands(Parts parts, QObject *parent) : QObject(parent), m_parts(std::move(parts))
{
    // The default chooser; setFileChooser can replace it. Open dialogs use the static call, while
    // save dialogs need a dialog object so the default suffix applies and a name typed without an
    // extension gets it appended. Cancelling, or accepting with no selection, gives an empty
    // string, which every caller treats as "do nothing".
    m_choose = [this](bool save, const QString &title, const QString &filter, const QString &suffix) {
        QWidget *owner = m_parts.window;
        if (!save)
            return QFileDialog::getOpenFileName(owner, title, QString(), filter);
        QFileDialog d(owner, title, QString(), filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(suffix);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                             : QString();
    };
    buildMenus();
}

ListFileCommands::~ListFileCommands()
{
    // Stops a running import: the worker polls this flag through the cancelled callback, so the
    // join below does not wait for the whole file.
    m_cancel = true;
    if (m_worker.joinable()) {
        m_worker.join();
        // The worker is still joinable only when finishImport has not run, so the busy cursor set
        // by importFile is still on and must be taken off here.
        QApplication::restoreOverrideCursor();
    }
}

void ListFileCommands::buildMenus()
{
    // The commands go into the window's existing menu found by object name; without it the menus
    // are parented to the window and are reachable only through importMenu() and exportMenu().
    QMenu *file = m_parts.window ? m_parts.window->findChild<QMenu *>(QStringLiteral("menu_File")) : nullptr;
    QWidget *owner = file ? static_cast<QWidget *>(file) : m_parts.window;
    m_importMenu = new QMenu(QStringLiteral("File &Import / Add to List"), owner);
    m_importMenu->setObjectName(QStringLiteral("menu_fileimport"));
    QAction *importItem = m_importMenu->addAction(QStringLiteral("Import &List from File ..."));
    importItem->setObjectName(QStringLiteral("file_importlist"));
    connect(importItem, &QAction::triggered, this, [this] {
        const QString path = m_choose(false, QStringLiteral("Serverlist Import File ..."),
                                      QStringLiteral("All Files (*)"), {});
        if (!path.isEmpty())
            importFile(path);
    });

    m_exportMenu = new QMenu(QStringLiteral("File &Export / Save List"), owner);
    m_exportMenu->setObjectName(QStringLiteral("menu_fileexport"));
    addExportItems(m_exportMenu->addMenu(QStringLiteral("E&ntire List")), std::nullopt, {});
    addExportItems(m_exportMenu->addMenu(QStringLiteral("&Unfiltered servers")), ServerCategory::Unfiltered,
                   QStringLiteral("Unfiltered Servers"));
    addExportItems(m_exportMenu->addMenu(QStringLiteral("&Filtered servers")), ServerCategory::Filtered,
                   QStringLiteral("Filtered Servers"));
    addExportItems(m_exportMenu->addMenu(QStringLiteral("N&ot queried servers")), ServerCategory::NotQueried,
                   QStringLiteral("Not queried servers"));
    if (file) {
        // Both menus and the separator go in front of the first existing action, so they end up at
        // the top in the order import, export, separator; on an empty File menu the null action
        // makes them append.
        QAction *first = file->actions().isEmpty() ? nullptr : file->actions().first();
        file->insertMenu(first, m_importMenu);
        file->insertMenu(first, m_exportMenu);
        file->insertSeparator(first);
    }
}

void ListFileCommands::addExportItems(QMenu *menu, std::optional<ServerCategory> category,
                                      const QString &what)
{
    // The entire-list menu offers only "All Files" and no CSV suffix; category menus default to
    // CSV, and the IP list filter puts "All Files" first so it is the preselected one.
    const QString csvFilter =
        category ? QStringLiteral("CSV Files (*.csv);;All Files (*)") : QStringLiteral("All Files (*)");
    const QString ipFilter =
        category ? QStringLiteral("All Files (*);;txt Files (*.txt)") : QStringLiteral("All Files (*)");
    // For example the Filtered menu's CSV item gets the dialog title "Serverlist (Filtered
    // Servers) Export (CSV) File ...".
    const QString scope = category ? QStringLiteral("Serverlist (") + what + QStringLiteral(") Export")
                                   : QStringLiteral("Serverlist Export");
    auto item = [&](const QString &text, ExportFormat format, const QString &title, const QString &filter,
                    const QString &suffix) {
        QAction *a = menu->addAction(text);
        // The inner lambda copies format, category, title, filter and suffix, because they must
        // outlive this call and are used only when the action fires.
        connect(a, &QAction::triggered, this,
                [=, this] { exportWithDialog(format, category, title, filter, suffix); });
    };
    item(QStringLiteral("Export to CSV ..."), ExportFormat::Csv, scope + QStringLiteral(" (CSV) File ..."),
         csvFilter, category ? QStringLiteral("csv") : QString());
    item(QStringLiteral("Export to IP list ..."), ExportFormat::IpList,
         scope + QStringLiteral(" (IP) File ..."), ipFilter, {});
    menu->addSeparator();
    item(QStringLiteral("Export to JSON ..."), ExportFormat::Json, scope + QStringLiteral(" (JSON) File ..."),
         QStringLiteral("JSON Files (*.json);;All Files (*)"), QStringLiteral("json"));
    item(QStringLiteral("Export as qstat host file ..."), ExportFormat::Qstat,
         scope + QStringLiteral(" (qstat) File ..."), QStringLiteral("All Files (*)"), {});
    // Only the entire list can be saved in the native list format; category menus have no such
    // item.
    if (!category)
        item(QStringLiteral("Save as server list ..."), ExportFormat::List,
             scope + QStringLiteral(" (Server List) File ..."),
             QStringLiteral("Server Lists (*.lst);;All Files (*)"), QStringLiteral("lst"));
}

void ListFileCommands::exportWithDialog(ExportFormat format, std::optional<ServerCategory> category,
                                        const QString &title, const QString &filter, const QString &suffix)
{
    const QString path = m_choose(true, title, filter, suffix);
    if (!path.isEmpty())
        exportTo(format, path, category);
}

ListExporter::Result ListFileCommands::exportTo(ExportFormat format, const QString &path,
                                                std::optional<ServerCategory> category)
{
    ListExporter::Result r;
    // Without a model the default-constructed result is returned and no file is written.
    if (!m_parts.model)
        return r;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The rows borrow the tree's records, so the export runs right here, before control returns to
    // the event loop.
    const auto rows = listFileRows(*m_parts.model);
    r = ListExporter::exportFile(format, path, rows,
                                 category ? int(*category) : ListExporter::kAllCategories);
    QApplication::restoreOverrideCursor();
    return r;
}

bool ListFileCommands::importFile(const QString &path)
{
    // The worker stays joinable until finishImport joins it, so a second import is refused until
    // the first one's finish call has run, not merely until the file is read.
    if (m_worker.joinable())
        return false;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_imported.clear();
    m_importedCount = 0;
    m_cancel = false;
    // The window shows from the start: small files finish before any report.
    progressReport(0, 1);

    ListImporter::Options o;
    if (m_parts.servers)
        o.masterHint = m_parts.servers->masterHint();
    // With no auto-query callback set, imported servers are queried by default.
    o.autoQuery = m_autoQuery ? m_autoQuery() : true;
    o.resolve = [](const QByteArray &host) { return ListImporter::resolveHostName(host); };
    // The worker hands everything over through queued calls on this object,
    // which are dropped if the object goes first; it never touches the tree.
    // Only whole thousandths reach the window, however long the file is.
    o.progress = [this, last = std::make_shared<qint64>(-2)](qint64 position, qint64 total) {
        // Progress is reduced to thousandths, and only a change is posted: with total 5,000,000,
        // positions 12,000 and 12,345 both give step 2, so the second posts nothing. A total of
        // zero or less is passed on as the step itself. The initial -2 matches no step, so the
        // first call always reports.
        const qint64 step = total > 0 ? position * 1000 / total : total;
        if (step == *last)
            return;
        *last = step;
        QMetaObject::invokeMethod(
            this, [this, position, total] { progressReport(position, total); }, Qt::QueuedConnection);
    };
    o.batch = [this](std::vector<ListFileEntry> &&batch) {
        // The batch is moved into a shared pointer so the queued call carries the entries without
        // copying them.
        auto shared = std::make_shared<std::vector<ListFileEntry>>(std::move(batch));
        QMetaObject::invokeMethod(
            this, [this, shared] { receiveBatch(std::move(*shared)); }, Qt::QueuedConnection);
    };
    o.cancelled = [this] { return m_cancel.load(); };
    // The lambda is mutable so the options can be moved into the importer; the finish call is the
    // worker's last act, which lets finishImport join it without waiting long.
    m_worker = std::thread([this, path, o = std::move(o)]() mutable {
        ListImporter importer(std::move(o));
        auto result = std::make_shared<ImportResult>(importer.importFile(path));
        QMetaObject::invokeMethod(
            this, [this, path, result] { finishImport(path, *result); }, Qt::QueuedConnection);
    });
    return true;
}

void ListFileCommands::progressReport(qint64 position, qint64 total)
{
    if (!m_parts.progress)
        return;
    // A total of -1 hides the window.
    if (total == -1) {
        m_parts.progress->showReport(importReport(0, -1));
        return;
    }
    // The bar counts in thousandths: files may be larger than an int.
    const int pos = total > 0 ? int(position * 1000 / total) : 0;
    m_parts.progress->showReport(importReport(pos, 1000));
}

void ListFileCommands::receiveBatch(std::vector<ListFileEntry> &&batch)
{
    if (!m_parts.model)
        return;
    // The count covers every entry received with a model present; without a model the batch is
    // dropped and not counted.
    m_importedCount += qsizetype(batch.size());
    // Address, port and game are copied out first because addListEntries consumes the entries when
    // it moves their records into the tree.
    for (const auto &e : batch)
        m_imported.push_back({e.server.ip.bytes(), e.server.port, e.server.gametype.bytes()});
    addListEntries(*m_parts.model, std::move(batch));
}

void ListFileCommands::finishImport(const QString &path, const ImportResult &result)
{
    // The worker has posted this call as its last step, so this join only waits for the thread to
    // return.
    if (m_worker.joinable())
        m_worker.join();
    if (result.sendQueries && m_parts.servers) {
        // Servers of a master's TCP answer keep the master's game; the web
        // formats give none and the engine finds it out.
        const bool keepGame = result.format == ImportFormat::TcpConnectionData;
        // Queued servers are sent only when the importer asks for queries and a server engine is
        // present; otherwise they are just discarded below.
        for (const Queued &q : m_imported)
            m_parts.servers->query(q.ip, q.port, keepGame ? q.gametype : QByteArray(), true);
    }
    m_imported.clear();
    // Hides the window in every case, including errors and cancels.
    if (m_parts.progress)
        m_parts.progress->showReport(importReport(0, -1));
    // Pairs with the busy cursor set in importFile.
    QApplication::restoreOverrideCursor();
    // The user asked for this file: what could not be read is said plainly,
    // not only in the debug log.
    const QString problem = ListImporter::problemText(path, result);
    // The box is opened window-modal with open(), so this call returns at once and the finished
    // signal is still sent before the user answers.
    if (!problem.isEmpty() && m_parts.window) {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Serverlist Import"), problem,
                                    QMessageBox::Ok, m_parts.window);
        box->setObjectName(QStringLiteral("import_problem"));
        // The box deletes itself when closed, so nothing here needs to keep it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    // Reports the servers that reached the tree and the importer's bad line count.
    emit importFinished(path, m_importedCount, result.badLineCount);
}

} // namespace vantix
