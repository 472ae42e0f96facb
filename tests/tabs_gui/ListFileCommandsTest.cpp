// SPDX-License-Identifier: GPL-3.0-or-later
#include "Rig.h"

#include "files/ListExporter.h"
#include "serverlist/gui/ListFileCommands.h"
#include "serverlist/gui/ListFileRows.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>

using namespace vantix;

namespace {

// A file that cannot be opened reads as the text <missing>, which a failed comparison then shows.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE in a void helper returns only from the helper, so the calling test goes on after a
// failed open.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

std::unique_ptr<ListFileCommands> makeCommands(Rig &r)
{
    return std::make_unique<ListFileCommands>(
        ListFileCommands::Parts{r.window.get(), r.model, r.servers, r.status});
}

// The signal may already have fired by the time this is called, so an emission the spy has
// recorded counts. Otherwise it waits up to 10 seconds.
bool waitForImport(QSignalSpy &spy)
{
    return spy.count() > 0 || spy.wait(10000);
}

} // namespace

// Imports run in the background while the status display is up, and a second import is refused
// meanwhile. Every good line becomes a not-queried server, queued for query with no game set.
TEST(ListFileCommands, ImportShowsProgressAndQueuesQueries)
{
    Rig r;
    auto files = makeCommands(r);
    // A CRLF list with one bad line among 1200 good ones.
    QByteArray text;
    for (int i = 0; i < 1200; ++i)
        text += "10.1." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 1) + ":27960\r\n";
    text.insert(text.indexOf("\r\n") + 2, "not an address line\r\n");
    writeFile(r.path + "/web.txt", text);

    // highest keeps the largest progress value seen, so the check below shows the bar moved at
    // all.
    int highest = 0;
    QObject::connect(r.status->bar(), &QProgressBar::valueChanged,
                     [&highest](int v) { highest = std::max(highest, v); });
    QSignalSpy done(files.get(), &ListFileCommands::importFinished);
    ASSERT_TRUE(files->importFile(r.path + "/web.txt"));
    EXPECT_TRUE(r.status->isVisible());
    EXPECT_EQ(r.status->titleLabel()->text(), QStringLiteral("Import/Export operation"));
    EXPECT_FALSE(files->importFile(r.path + "/web.txt")); // one import at a time
    ASSERT_TRUE(waitForImport(done));
    EXPECT_FALSE(r.status->isVisible());
    EXPECT_GT(highest, 0);
    // The second argument of importFinished is the number of servers imported, the third the
    // number of unreadable lines.
    EXPECT_EQ(done.first().at(1).value<qsizetype>(), 1200);
    EXPECT_EQ(done.first().at(2).value<qsizetype>(), 1);
    EXPECT_EQ(r.model->childCount(ServerCategory::NotQueried), 1200);
    ASSERT_EQ(r.engine.sent.size(), 1200);
    // The first query sent is for the file's first address, on the port from that line.
    EXPECT_TRUE(r.engine.sent.front().queued);
    EXPECT_EQ(r.engine.sent.front().host, QByteArray("10.1.0.1"));
    EXPECT_EQ(r.engine.sent.front().port, 27960);
    EXPECT_TRUE(r.engine.sent.front().game.isEmpty());
}

// A file in the program's own list format restores each server into its category and sends no
// queries. Its file is asked for through the chooser.
TEST(ListFileCommands, NativeListImportsWithoutQueriesThroughTheMenu)
{
    Rig r;
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "Alpha"));
    r.model->add_server_node(ServerCategory::Unfiltered, answeredServer("10.0.0.2", 27961, "Beta"));
    auto files = makeCommands(r);
    ASSERT_TRUE(files->exportTo(ExportFormat::List, r.path + "/saved.lst").ok);
    r.model->clear_list();

    QString asked;
    // The chooser stands in for the file dialog: it records the title and offers the saved file
    // for opening and nothing for saving.
    files->setFileChooser([&](bool save, const QString &title, const QString &, const QString &) {
        asked = title;
        return save ? QString() : r.path + "/saved.lst";
    });
    QSignalSpy done(files.get(), &ListFileCommands::importFinished);
    QAction *item = files->importMenu()->actions().first();
    // Ampersands mark shortcut letters in action texts, so they are removed before comparing.
    EXPECT_EQ(item->text().remove(QLatin1Char('&')), QStringLiteral("Import List from File ..."));
    item->trigger();
    EXPECT_EQ(asked, QStringLiteral("Serverlist Import File ..."));
    ASSERT_TRUE(waitForImport(done));
    EXPECT_EQ(r.model->childCount(ServerCategory::Filtered), 1);
    EXPECT_EQ(r.model->childCount(ServerCategory::Unfiltered), 1);
    EXPECT_TRUE(r.engine.sent.isEmpty());

    // Missing files import nothing and still end the progress display.
    QSignalSpy again(files.get(), &ListFileCommands::importFinished);
    // importFile returns true for a missing file as well; the failure shows only as zero servers
    // imported.
    ASSERT_TRUE(files->importFile(r.path + "/missing.txt"));
    ASSERT_TRUE(waitForImport(again));
    EXPECT_EQ(again.first().at(1).value<qsizetype>(), 0);
    EXPECT_FALSE(r.status->isVisible());
    EXPECT_EQ(r.model->serverCount(), 2);
}

// Each of the five formats, for all categories and for Filtered alone, must match byte for byte
// what ListExporter writes from the same rows.
TEST(ListFileCommands, ExportsEqualTheListWriters)
{
    Rig r;
    // A name with a comma and quotes exercises CSV quoting in both writers.
    r.model->add_server_node(ServerCategory::Filtered,
                             answeredServer("10.0.0.1", 27960, "Comma, \"quoted\""));
    r.model->add_server_node(ServerCategory::Unfiltered, answeredServer("10.0.0.2", 27961, "Plain"));
    r.model->add_server_node(
        ServerCategory::NotQueried,
        std::make_unique<Tserverdata>(Tserverdata::filePlaceholder("10.0.0.3", 27962, 27962)));
    auto files = makeCommands(r);
    const auto rows = listFileRows(*r.model);
    int n = 0;
    for (ExportFormat f : {ExportFormat::List, ExportFormat::Csv, ExportFormat::IpList, ExportFormat::Json,
                           ExportFormat::Qstat}) {
        for (std::optional<ServerCategory> c :
             {std::optional<ServerCategory>(), std::optional<ServerCategory>(ServerCategory::Filtered)}) {
            const QString ours = r.path + "/ours" + QString::number(n);
            const QString ref = r.path + "/ref" + QString::number(n++);
            const auto result = files->exportTo(f, ours, c);
            EXPECT_TRUE(result.ok);
            // Filtered holds one of the three servers.
            EXPECT_EQ(result.written, c ? 1 : 3);
            ASSERT_TRUE(
                ListExporter::exportFile(f, ref, rows, c ? int(*c) : ListExporter::kAllCategories).ok);
            EXPECT_EQ(readFile(ours), readFile(ref)) << n;
        }
    }
    // The menu offers every export per scope; a cancelled dialog writes nothing.
    files->setFileChooser([](bool, const QString &, const QString &, const QString &) { return QString(); });
    // Counts and triggers each non-separator item in every scope submenu while the chooser answers
    // with an empty name.
    int items = 0;
    for (QAction *scope : files->exportMenu()->actions())
        if (scope->menu())
            for (QAction *a : scope->menu()->actions())
                if (!a->isSeparator()) {
                    ++items;
                    a->trigger();
                }
    EXPECT_EQ(items, 4 * 4 + 1);
    // Reading the result of a failing export: a folder is not a file.
    EXPECT_FALSE(files->exportTo(ExportFormat::Csv, r.path).ok);
}

// Unreadable lines are skipped and counted, and the servers already listed are kept. A message box
// gives the count and the first bad line, with its tabs shown as ?.
TEST(ListFileCommands, BadLinesAreToldWithTheFirstLineNumber)
{
    Rig r;
    r.model->add_server_node(ServerCategory::Filtered, answeredServer("10.0.0.1", 27960, "Already here"));
    auto files = makeCommands(r);
    writeFile(r.path + "/mixed.txt", "10.2.0.1:27960\r\nnot\tan\taddress line\r\n10.2.0.2:27960\r\n" +
                                         QByteArray(3000, char(0xFE)) + "\r\n10.2.0.3:27960\r\n");
    QSignalSpy done(files.get(), &ListFileCommands::importFinished);
    ASSERT_TRUE(files->importFile(r.path + "/mixed.txt"));
    ASSERT_TRUE(waitForImport(done));
    EXPECT_EQ(done.first().at(1).value<qsizetype>(), 3);
    EXPECT_EQ(done.first().at(2).value<qsizetype>(), 2);
    // The servers already listed stay; the good lines join them.
    EXPECT_EQ(r.model->childCount(ServerCategory::Filtered), 1);
    EXPECT_EQ(r.model->childCount(ServerCategory::NotQueried), 3);
    // The problem box is found by its object name under the window. Deleting it lets the later
    // check see that no new box appeared.
    auto *box = r.window->findChild<QMessageBox *>(QStringLiteral("import_problem"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("3 servers were imported from ")));
    EXPECT_TRUE(box->text().contains(
        QStringLiteral("2 lines could not be read and were skipped; the first is line 2: "
                       "not?an?address line")))
        << box->text().toStdString();
    delete box;

    // A clean import says nothing.
    writeFile(r.path + "/clean.txt", "10.3.0.1:27960\n");
    QSignalSpy again(files.get(), &ListFileCommands::importFinished);
    ASSERT_TRUE(files->importFile(r.path + "/clean.txt"));
    ASSERT_TRUE(waitForImport(again));
    // Pending events run so that a box shown after the finish signal would already exist before
    // the check.
    QApplication::processEvents();
    EXPECT_EQ(r.window->findChild<QMessageBox *>(QStringLiteral("import_problem")), nullptr);
}
