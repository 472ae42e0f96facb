// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/gui/MarkupRender.h"
#include "serverlist/gui/SchemePictures.h"
#include "serverlist/gui/ServerListDelegate.h"
#include "serverlist/gui/ServerListModel.h"
#include "serverlist/gui/ServerListView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

using namespace vantix;
using PaintRun = ServerListDelegate::PaintRun;

namespace {

// Port 27960, ping 40 and 8 slots for every server; players defaults to 3, and 0 makes the server
// empty, which the grey check relies on.
ServerPtr server(const QByteArray &ip, const QByteArray &game, const QByteArray &name, int players = 3)
{
    auto s = std::make_unique<Tserverdata>();
    s->ip = ip;
    s->port = 27960;
    s->hostname = name;
    s->replytime = 0.5;
    s->ping = 40;
    s->actplayers = players;
    s->maxplayers = 8;
    s->resplayers = 0;
    s->gametype = game;
    return s;
}

QModelIndex nameCell(ServerListModel &model, ServerListModel::Node *node)
{
    return model.indexForNode(node, ColumnName);
}

} // namespace

TEST(ServerListColours, NameCellsPaintTheirRuns)
{
    ServerListModel model;
    // The second argument is null here; paintRuns works without it.
    ServerListDelegate delegate(&model, nullptr);
    auto *q3 = model.add_server_node(ServerCategory::Filtered, server("10.0.0.1", "Q3", "^1Red^7Name"));
    auto *empty = model.add_server_node(ServerCategory::Filtered, server("10.0.0.2", "Q3", "Pre^4Blue", 0));
    auto *hl = model.add_server_node(ServerCategory::Filtered, server("10.0.0.3", "HL", "^1Half"));

    // Each "^" code starts a run; "^1" gives red and "^7" (128, 128, 128).
    EXPECT_EQ(delegate.paintRuns(nameCell(model, q3), false),
              (QList<PaintRun>{{QStringLiteral("Red"), QColor(255, 0, 0)},
                               {QStringLiteral("Name"), QColor(128, 128, 128)}}));
    // Plain pieces keep the cell's own colour (an empty server is grey).
    const Colour grey = model.colourScheme().empty;
    // Text before the first code keeps the cell's own colour, here the scheme's empty-server
    // colour.
    EXPECT_EQ(delegate.paintRuns(nameCell(model, empty), false),
              (QList<PaintRun>{{QStringLiteral("Pre"), toQColor(grey)},
                               {QStringLiteral("Blue"), QColor(0, 0, 255)}}));
    // Selected in the focused list: every run turned by the selected-text rule.
    EXPECT_EQ(delegate.paintRuns(nameCell(model, q3), true),
              (QList<PaintRun>{{QStringLiteral("Red"), toQColor(selectedTextColour(colours::Red))},
                               {QStringLiteral("Name"), toQColor(selectedTextColour(colours::Gray))}}));
    // The HL server gets no runs although its name holds a code, and a cell outside the name
    // column gets none either.
    EXPECT_TRUE(delegate.paintRuns(nameCell(model, hl), false).isEmpty());
    EXPECT_TRUE(delegate.paintRuns(model.indexForNode(q3, ColumnMap), false).isEmpty());

    // A default-constructed options object with q3name off turns the runs off, and resets the
    // other options to their defaults as well.
    ServerListOptions off;
    off.q3name = false;
    model.setOptions(off);
    EXPECT_TRUE(delegate.paintRuns(nameCell(model, q3), false).isEmpty());
}

TEST(ServerListColours, TheViewShowsTheColours)
{
    ServerListModel model;
    ServerListView view;
    view.setServerModel(&model);
    view.resize(700, 200);
    view.expandAll();
    // Twelve letters per colour give each run enough pixels to find.
    auto *node = model.add_server_node(ServerCategory::Unfiltered,
                                       server("10.0.0.1", "Q3", "^1RRRRRRRRRRRR^4BBBBBBBBBBBB"));
    // Expanded again after the row is added so its category is open and the cell has a valid rect.
    view.expandAll();
    view.show();
    QApplication::processEvents();
    const QRect cell = view.visualRect(model.indexForNode(node, ColumnName));
    ASSERT_TRUE(cell.isValid());
    const QImage shot = view.viewport()->grab(cell).toImage();
    bool red = false, blue = false;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // The thresholds above 200 and below 60 accept edge pixels that drawing has blended.
            red = red || (c.red() > 200 && c.green() < 60 && c.blue() < 60);
            blue = blue || (c.blue() > 200 && c.red() < 60 && c.green() < 60);
        }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
}

TEST(SchemePictures, MissingPictureIsDroppedAndItsPathCleared)
{
    ServerListModel model;
    ServerListView view;
    view.setServerModel(&model);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A missing file returns an empty name and leaves no picture, and the model records none
    // shown.
    EXPECT_EQ(applyBackgroundPicture(&view, QStringLiteral("nowhere.bmp"), dir.path()), QString());
    EXPECT_FALSE(hasBackgroundPicture(&view));
    EXPECT_FALSE(model.backgroundPictureShown());

    // A file that is not a picture is dropped as well.
    QFile junk(dir.filePath(QStringLiteral("junk.bmp")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // A file that cannot be read as an image is refused like a missing one.
    EXPECT_EQ(applyBackgroundPicture(&view, QStringLiteral("junk.bmp"), dir.path()), QString());
    EXPECT_FALSE(hasBackgroundPicture(&view));

    QWidget root;
    // The list is found as a child of root; applySchemePictures works on the widgets under the
    // given root.
    auto *list = new ServerListView(&root);
    list->setServerModel(&model);
    ColourScheme scheme;
    scheme.serverListPicture = QStringLiteral("gone.bmp");
    scheme.playerListPicture = QStringLiteral("gone.bmp"); // no player list here: kept
    // The missing server-list picture is dropped and its path cleared in the scheme passed in; the
    // player-list path stays because root holds no player list.
    applySchemePictures(&root, scheme, dir.path());
    EXPECT_TRUE(scheme.serverListPicture.isEmpty());
    EXPECT_EQ(scheme.playerListPicture, QStringLiteral("gone.bmp"));
}

TEST(SchemePictures, PictureFoundAsGivenOrUnderTheInstallFolder)
{
    ServerListModel model;
    ServerListView view;
    view.setServerModel(&model);
    auto *node = model.add_server_node(ServerCategory::Filtered, server("10.0.0.1", "Q3", "x"));
    // Making ping the sort column gives its cells a background colour, opaque (alpha 255) while no
    // picture is shown.
    model.setSortState(ColumnPing, Qt::AscendingOrder);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(dir.filePath(QStringLiteral("tile.bmp"))));

    QPalette pal = view.palette();
    pal.setColor(QPalette::Base, QColor(10, 20, 30));
    view.setPalette(pal);
    const QModelIndex ping = model.indexForNode(node, ColumnPing);
    EXPECT_EQ(ping.data(Qt::BackgroundRole).value<QColor>().alpha(), 255);
    // A bare name is looked up under the install folder and returned as given; the view's base
    // brush then carries the picture as a texture.
    EXPECT_EQ(applyBackgroundPicture(&view, QStringLiteral("tile.bmp"), dir.path()),
              QStringLiteral("tile.bmp"));
    EXPECT_TRUE(hasBackgroundPicture(&view));
    EXPECT_FALSE(view.palette().brush(QPalette::Base).texture().isNull());
    // The sort column is tinted over the picture, not painted over it.
    EXPECT_EQ(ping.data(Qt::BackgroundRole).value<QColor>().alpha(), 127);

    const QString full = dir.filePath(QStringLiteral("tile.bmp"));
    // A full path works with an empty install folder and is returned unchanged.
    EXPECT_EQ(applyBackgroundPicture(&view, full, QString()), full);
    // An empty name removes the picture: the texture goes, the base colour set earlier comes back,
    // and the sort column is opaque again.
    EXPECT_EQ(applyBackgroundPicture(&view, QString(), dir.path()), QString());
    EXPECT_FALSE(hasBackgroundPicture(&view));
    EXPECT_TRUE(view.palette().brush(QPalette::Base).texture().isNull());
    EXPECT_EQ(view.palette().color(QPalette::Base), QColor(10, 20, 30)); // the list's colour is back
    EXPECT_EQ(ping.data(Qt::BackgroundRole).value<QColor>().alpha(), 255);
}
