// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/MarkupRender.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"
#include "ui/DebugPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

using namespace vantix;

TEST(MarkupRender, HtmlSpansCarryRunColoursAndEscapeText)
{
    // "<b>" is not a known tag, so it is kept as escaped text in the red run; "</>" returns to the
    // base colour, the unknown colour tag is dropped so "d" is navy, and the trailing "</>" with
    // nothing open adds nothing.
    const QString html = markupToHtml(QStringLiteral("a<clRed><b></><clNonsense>d</>"), colours::Navy);
    EXPECT_EQ(html, QStringLiteral("<span style=\"color:#000080\">a</span>"
                                   "<span style=\"color:#ff0000\">&lt;b&gt;</span>"
                                   "<span style=\"color:#000080\">d</span>"));
}

TEST(MarkupRender, ColouredLinesInATextEdit)
{
    QTextEdit edit;
    // Each call appends one block; text outside tags takes the given base colour, and the test
    // expects the hex tag to give (0, 255, 0).
    appendColouredBlock(&edit, parseMarkup(QStringLiteral("x<$0000FF00>green</>y")), colours::Black);
    appendColouredBlock(&edit, parseMarkup(QStringLiteral("second")), colours::Gray);
    ASSERT_EQ(edit.document()->blockCount(), 2);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("xgreeny\nsecond"));
    QList<std::pair<QString, QColor>> fragments;
    // The first block splits into three fragments because neighbouring runs have different
    // formats.
    for (auto it = edit.document()->firstBlock().begin(); !it.atEnd(); ++it)
        fragments.append({it.fragment().text(), it.fragment().charFormat().foreground().color()});
    ASSERT_EQ(fragments.size(), 3);
    EXPECT_EQ(fragments[1].first, QStringLiteral("green"));
    EXPECT_EQ(fragments[1].second, QColor(0, 255, 0));
    EXPECT_EQ(fragments[0].second, QColor(0, 0, 0));
    const auto second = edit.document()->lastBlock().begin().fragment();
    EXPECT_EQ(second.charFormat().foreground().color(), QColor(128, 128, 128));
}

TEST(MarkupRender, DebugLinesUseTheLevelColours)
{
    // Level 1 adds "[!] " after the time; level 2 adds nothing.
    EXPECT_EQ(DebugPanel::formatLine(1, QStringLiteral("careful"), QStringLiteral("12:00")),
              QStringLiteral("12:00 [!] careful"));
    EXPECT_EQ(DebugPanel::formatLine(2, QStringLiteral("done"), QStringLiteral("12:00")),
              QStringLiteral("12:00 done"));
    DebugPanel panel;
    // The default scheme gives alerts red and milestones (0, 128, 0), as checked below.
    panel.setColourScheme(ColourScheme());
    panel.appendLine(1, QStringLiteral("alert"));
    panel.appendLine(2, QStringLiteral("milestone"));
    // Reads the colour of the first fragment in the given block.
    auto colourOf = [&](int block) {
        return panel.output()
            ->document()
            ->findBlockByNumber(block)
            .begin()
            .fragment()
            .charFormat()
            .foreground()
            .color();
    };
    EXPECT_EQ(colourOf(0), QColor(255, 0, 0));
    EXPECT_EQ(colourOf(1), QColor(0, 128, 0));
}

TEST(ServerListView, CopyToClipboard)
{
    ServerListModel model;
    ServerListView view;
    view.setServerModel(&model);
    for (int i = 1; i <= 2; ++i) {
        auto s = std::make_unique<Tserverdata>();
        s->ip = "10.0.0." + QByteArray::number(i);
        s->port = 27960;
        s->hostname = "Host" + QByteArray::number(i);
        s->replytime = 0.5;
        s->ping = 40 * i;
        s->actplayers = i;
        s->maxplayers = 8;
        s->map = "dm6";
        s->country = "DE";
        s->passworded = i == 2 ? 1 : 0;
        // Two servers with pings 40 and 80, players 1 and 2 of 8 each; only the second is
        // passworded.
        model.add_server_node(ServerCategory::Filtered, std::move(s));
    }
    view.expandAll();
    view.selectAll();
    // Only the first selected server's address and port is copied, though both are selected.
    view.copyIpAddress();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("10.0.0.1:27960"));
    // One line per selected server, joined by newlines.
    view.copyServerDetails();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("Host1 (10.0.0.1:27960) : 40ms | Map: dm6 | Slots: 1/8 | DE\n"
                             "Host2 (10.0.0.2:27960) : 80ms | Map: dm6 | Slots: 2/8 | DE"));
    view.clearSelection();
    // Only the first filtered row is selected before the statistics and the delete below.
    view.selectionModel()->select(model.index(0, 0, model.categoryIndex(ServerCategory::Filtered)),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    model.setFilterName(QStringLiteral("No-Filter"));
    // The report covers every server in the category, not only the selection: 2 servers, mean ping
    // (40 + 80) / 2 = 60, low/high 40/80, and 1 + 2 = 3 players of 8 + 8 = 16 slots.
    view.copyCategoryStatistics(QStringLiteral("Favourites"), QString());
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Vantix 4 report for all servers in list \"Favourites\"")));
    // Lines carry "\x03" colour control codes around the numbers, so checks match the codes
    // exactly.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("\x03"
                                                   "1,0 There are\x03"
                                                   "4,02\x03"
                                                   "1,0 active servers [")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("4,060\x03"
                                                 "1,0mean, low\x03"
                                                 "4,040/80 [1 (50%)")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\x03"
                                                 "4,03\x03"
                                                 "1,0 active players out of\x03"
                                                 "4,016")));
    // Deleting the selection removes those rows only.
    view.deleteSelected();
    // Only the selected first row goes, leaving one server.
    EXPECT_EQ(model.childCount(ServerCategory::Filtered), 1);
    EXPECT_EQ(model.find_server_node("10.0.0.1", 27960), nullptr);
}

TEST(ServerListView, HeaderClicksFlipTheDirectionAndWaitForAnIdleQueue)
{
    ServerListModel model;
    ServerListView view;
    view.setServerModel(&model);
    // Column -1 means no sort column to start with.
    model.setSortState(-1, Qt::AscendingOrder);
    bool idle = true;
    view.setSendQueueEmpty([&idle] { return idle; });
    // The first click on a new column with the starting ascending order keeps ascending.
    view.headerClicked(ColumnPing);
    EXPECT_EQ(model.sortColumn(), int(ColumnPing));
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);
    // A different column after an ascending sort sorts descending.
    view.headerClicked(ColumnName);
    EXPECT_EQ(model.sortColumn(), int(ColumnName));
    EXPECT_EQ(model.sortOrder(), Qt::DescendingOrder);
    // A second click on the same column flips the order.
    view.headerClicked(ColumnName);
    EXPECT_EQ(model.sortOrder(), Qt::AscendingOrder);
    // Busy without live sorting: refused, with a message.
    idle = false;
    // With a non-empty send queue and live sorting off, the click is refused: the column stays and
    // a widget named serverlist_sortrefused appears.
    view.headerClicked(ColumnMap);
    EXPECT_EQ(model.sortColumn(), int(ColumnName));
    EXPECT_NE(view.findChild<QWidget *>(QStringLiteral("serverlist_sortrefused")), nullptr);
    ServerListOptions live;
    live.liveSort = true;
    // With live sorting on, the same click is accepted even while busy.
    model.setOptions(live);
    view.headerClicked(ColumnMap);
    EXPECT_EQ(model.sortColumn(), int(ColumnMap));
}

TEST(ServerListView, RefreshButtonsFollowTheirCategories)
{
    ServerListModel model;
    ServerListView view;
    view.setServerModel(&model);
    view.resize(900, 400);
    view.show();
    // Events are processed before each visibility check so pending layout and updates have run.
    QApplication::processEvents();
    // Every category's button is hidden while its category is empty.
    for (int c = 0; c < kCategoryCount; ++c)
        EXPECT_FALSE(view.refreshButton(ServerCategory(c))->isVisible()) << c;
    auto s = std::make_unique<Tserverdata>(Tserverdata::masterPlaceholder("10.0.0.1", 1, "Q3"));
    model.add_server_node(ServerCategory::Filtered, std::move(s));
    QApplication::processEvents();
    QToolButton *filtered = view.refreshButton(ServerCategory::Filtered);
    EXPECT_TRUE(filtered->isVisible());
    EXPECT_EQ(filtered->objectName(), QStringLiteral("filtered"));
    EXPECT_EQ(filtered->text(), QStringLiteral("Refresh"));
    // The button sits level with its category's row.
    EXPECT_EQ(filtered->geometry().top(),
              view.visualRect(model.categoryIndex(ServerCategory::Filtered)).top());
    EXPECT_FALSE(view.refreshButton(ServerCategory::NotQueried)->isVisible());
    // Clicking selects the category and asks for its refresh.
    ServerCategory asked = ServerCategory::Unfiltered;
    QObject::connect(&view, &ServerListView::refreshCategoryRequested,
                     [&asked](ServerCategory c) { asked = c; });
    // One click both emits the category and selects it in the view.
    filtered->click();
    EXPECT_EQ(asked, ServerCategory::Filtered);
    EXPECT_EQ(view.selectedCategory(), ServerCategory::Filtered);
    // Emptying the category hides its button again.
    model.clearCategory(ServerCategory::Filtered);
    QApplication::processEvents();
    EXPECT_FALSE(filtered->isVisible());
}
