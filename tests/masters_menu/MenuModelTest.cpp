// SPDX-License-Identifier: GPL-3.0-or-later
// The menu model (depth rules, import outcomes) and the recent masters.
#include "masters/MasterMenu.h"
#include "masters/MenuCommandRunner.h"
#include "masters/MenuCommandText.h"
#include "masters/RecentMasters.h"
#include "masters/Thttp.h"
#include "services/DebugLog.h"
#include "services/Settings.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Checks how MasterMenu parses menu text and reports import results, how RecentMasters orders
// entries and writes them to a file and reads them back, and how MenuCommandRunner turns hints
// into datagrams, confirm prompts, link requests and setting changes. parse builds a MenuEntry
// tree with depth, tag, hint and imageIndex, and collectCommands gathers the entries for which
// runsCommand holds. RunnerHarness records each payload passed to master.send and answers confirm
// prompts from answer. kDeepMenu nests items down to depth 5, plus an item with Tag 0 and a
// separator, to show where commands and pictures stop.
const QByteArray kDeepMenu = R"(object menu_MasterServers: TTBXSubmenuItem
  Caption = 'Get Servers'
  Tag = 12
  object d1: TTBXSubmenuItem
    Caption = 'd1'
    ImageIndex = 1
    object d2: TTBXSubmenuItem
      ImageIndex = 2
      object d3: TTBXSubmenuItem
        object d4: TTBXItem
          Caption = 'fourth '#233't'#233
          Hint = 'idmaster-127.0.0.1:27950-68'
          ImageIndex = 4
          Tag = 1
        end
        object d4sub: TTBXSubmenuItem
          ImageIndex = 4
          object d5: TTBXItem
            Hint = 'idmaster-127.0.0.1:27950-68'
            ImageIndex = 5
            Tag = 1
          end
        end
      end
    end
  end
  object notag: TTBXItem
    Hint = 'idmaster-127.0.0.1:27950-68'
    Tag = 0
  end
  object sep: TTBXSeparatorItem
    Tag = 1
  end
end
)";

// Depth-first search by object name; it returns the first match in pre-order, or null.
const MenuEntry *find(const MenuEntry &e, const QByteArray &name)
{
    if (e.name == name)
        return &e;
    for (const MenuEntry &c : e.children)
        if (const MenuEntry *f = find(c, name))
            return f;
    return nullptr;
}

// ASSERT_TRUE in a void helper returns only from this helper on failure; the calling test carries
// on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(MasterMenuModel, CommandsAndPicturesStopBelowDepthFour)
{
    const auto root = MasterMenu::parse(kDeepMenu);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->tagText, "12");
    // d4 is depth 4, the deepest level that still runs a command and keeps its ImageIndex; the
    // character-code escapes in its caption become the accented letters of the expected UTF-8
    // string.
    const MenuEntry *d4 = find(*root, "d4");
    ASSERT_TRUE(d4);
    EXPECT_EQ(d4->depth, 4);
    EXPECT_TRUE(d4->runsCommand());
    EXPECT_EQ(d4->imageIndex, 4);
    EXPECT_EQ(d4->caption, QString::fromUtf8("fourth \xC3\xA9t\xC3\xA9"));
    // d5 is one level deeper with Tag 1 and a hint, yet it runs nothing and its picture index
    // falls back to -1.
    const MenuEntry *d5 = find(*root, "d5");
    ASSERT_TRUE(d5);
    EXPECT_EQ(d5->depth, 5);
    EXPECT_FALSE(d5->runsCommand());
    EXPECT_EQ(d5->imageIndex, -1);
    // The Tag 0 item and the separator run nothing either, so collectCommands finds only d4.
    EXPECT_FALSE(find(*root, "notag")->runsCommand());
    EXPECT_FALSE(find(*root, "sep")->runsCommand());
    std::vector<const MenuEntry *> commands;
    root->collectCommands(commands);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0]->name, "d4");
}

TEST(MasterMenuModel, ImportOutcomes)
{
    QTemporaryDir dir;
    MasterMenu menu;
    QSignalSpy changed(&menu, &MasterMenu::menuChanged);
    QSignalSpy download(&menu, &MasterMenu::downloadRequested);
    QSignalSpy corrupt(&menu, &MasterMenu::corrupt);

    // A missing primary file gives Missing and emits downloadRequested once; for the fallback
    // file, passing false gives Missing without asking for a download.
    EXPECT_EQ(menu.import_menu(dir.path() + "/menu.txt").status, MasterMenu::ImportStatus::Missing);
    EXPECT_EQ(download.count(), 1);
    EXPECT_EQ(menu.import_menu(dir.path() + "/menu_fallback.txt", false).status,
              MasterMenu::ImportStatus::Missing);
    EXPECT_EQ(download.count(), 1);

    writeFile(dir.path() + "/menu.txt", kDeepMenu);
    // Loading the deep menu emits menuChanged once, and version() returns the root's Tag text, 12.
    EXPECT_EQ(menu.import_menu(dir.path() + "/menu.txt").status, MasterMenu::ImportStatus::Loaded);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(menu.version(), "12");

    // A broken file, or a stream whose root is no menu, leaves the menu there was.
    for (const QByteArray &bad :
         {QByteArray("object x: TTBXSubmenuItem\n  Caption = 'open"), QByteArray("object x: TTBXItem\nend\n"),
          QByteArray("\xff\xfe\x00garbage", 10)}) {
        // Three bad inputs: an unterminated string with no end, a root that is a plain item, and
        // bytes that are not text. Each gives Corrupt with an error text and one corrupt signal,
        // while menuChanged, version and sourcePath still reflect menu.txt.
        writeFile(dir.path() + "/bad.txt", bad);
        const auto r = menu.import_menu(dir.path() + "/bad.txt");
        EXPECT_EQ(r.status, MasterMenu::ImportStatus::Corrupt);
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_EQ(corrupt.count(), 3);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(menu.version(), "12");
    EXPECT_EQ(menu.sourcePath(), dir.path() + "/menu.txt");
}

// Builds a tagged depth-2 item with the name in upper case as caption and imageIndex 3; the tests
// vary tag and depth from here.
MenuEntry command(const QByteArray &name, const QByteArray &hint)
{
    MenuEntry e;
    e.name = name;
    e.caption = QString::fromLatin1(name).toUpper();
    e.hint = hint;
    e.tag = 1;
    e.depth = 2;
    e.imageIndex = 3;
    return e;
}

TEST(RecentMastersList, NewestFirstWithoutDuplicatesAtMostTen)
{
    RecentMasters recent;
    // After touching m1 to m10, entries are kept newest first, renamed mru_N and captioned as the
    // name, " -- " and the original caption.
    for (int i = 1; i <= 10; ++i)
        recent.touch(command("m" + QByteArray::number(i), "cmd" + QByteArray::number(i)));
    ASSERT_EQ(recent.entries().size(), 10u);
    EXPECT_EQ(recent.entries().front().hint, "cmd10");
    EXPECT_EQ(recent.entries().front().caption, "m10 -- M10");
    EXPECT_EQ(recent.entries().front().name, "mru_10");

    // Touching an entry that is already present moves it to the front instead of adding it, so the
    // size stays 10 and cmd10 moves to second place.
    recent.touch(command("m3", "cmd3"));
    EXPECT_EQ(recent.entries().size(), 10u);
    EXPECT_EQ(recent.entries().front().hint, "cmd3");
    EXPECT_EQ(recent.entries()[1].hint, "cmd10");

    // Each new entry past ten drops the oldest one from the back; cmd3 was moved forward earlier,
    // so after m11 and m12 the back is cmd4.
    recent.touch(command("m11", "cmd11"));
    recent.touch(command("m12", "cmd12"));
    ASSERT_EQ(recent.entries().size(), 10u);
    EXPECT_EQ(recent.entries().back().hint, "cmd4"); // cmd1 and cmd2 dropped
    QSet<QByteArray> names;
    for (const auto &e : recent.entries())
        names.insert(e.name);
    EXPECT_EQ(names.size(), 10); // every name unique, so the file reads back

    // A click on a recent entry itself changes nothing.
    MenuEntry again = recent.toMenu().children.back();
    // Had the entry taken from toMenu been treated as new, it would have moved to the front and
    // cmd4 would no longer be last.
    recent.touch(again);
    EXPECT_EQ(recent.entries().back().hint, "cmd4");
}

TEST(RecentMastersList, SavedFileReadsBack)
{
    QTemporaryDir dir;
    RecentMasters recent;
    // The hint holds a newline, a 0xff byte and a quote, so save and load must carry bytes beyond
    // plain text; the explicit length of 33 keeps every byte.
    recent.touch(command("menu_A", QByteArray("etmaster-127.0.0.1:27000-c\n\xff'*QW*", 33)));
    recent.touch(command("menu_B", "idmaster-127.0.0.1:27950-68"));
    const QString path = dir.path() + "/mru_masters.txt";
    ASSERT_TRUE(recent.save(path));
    RecentMasters loaded;
    ASSERT_TRUE(loaded.load(path));
    ASSERT_EQ(loaded.entries().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.entries()[i].hint, recent.entries()[i].hint);
        EXPECT_EQ(loaded.entries()[i].caption, recent.entries()[i].caption);
        EXPECT_EQ(loaded.entries()[i].name, recent.entries()[i].name);
        EXPECT_EQ(loaded.entries()[i].imageIndex, 3);
    }
    EXPECT_EQ(loaded.toText(), recent.toText());
    const MenuEntry menu = loaded.toMenu();
    EXPECT_EQ(menu.name, "menu_RecentServers");
    // toMenu wraps the entries in a menu_RecentServers root whose children carry tag 2, not the
    // tag 1 of the touched items.
    EXPECT_EQ(menu.children[0].tag, 2);

    // A damaged file keeps what was loaded.
    writeFile(path, "object menu_RecentServers: TTBXSubmenuItem\n  object");
    // A truncated file makes load return false and leaves the two entries from the earlier load in
    // place.
    EXPECT_FALSE(loaded.load(path));
    EXPECT_EQ(loaded.entries().size(), 2u);
}

// Minimal runner wiring: sent keeps only datagram payloads, placeholders are dropped, and confirm
// counts prompts and returns answer.
struct RunnerHarness
{
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings = Settings::openDirectory(dir.path() + "/config", true);
    Thttp http;
    std::vector<QByteArray> sent;
    int confirms = 0;
    bool answer = false;
    std::unique_ptr<MenuCommandRunner> runner;
    RunnerHarness()
    {
        MenuCommandRunner::Hooks h;
        h.master.send = [this](const QByteArray &, int, const QByteArray &d) { sent.push_back(d); };
        h.master.addPlaceholders = [](std::vector<ServerPtr>) {};
        h.confirm = [this](const QString &, const QString &) {
            ++confirms;
            return answer;
        };
        MenuCommandRunner::Config c;
        c.installDir = dir.path();
        runner = std::make_unique<MenuCommandRunner>(*settings, http, c, h);
    }
};

TEST(MenuCommands, WonMasterInSteamModeAsksAndCancelSendsNothing)
{
    RunnerHarness h;
    QSignalSpy mode(h.runner.get(), &MenuCommandRunner::steamModeChanged);
    // VX_STEAMMODE starts out true in fresh settings, so a WON master asks first; with answer
    // false the command is cancelled, nothing is sent and the mode stays on.
    h.runner->runCommand("wonmaster-127.0.0.1:27010");
    EXPECT_EQ(h.confirms, 1);
    EXPECT_TRUE(h.sent.empty());
    EXPECT_TRUE(h.settings->boolean(SettingKey::VX_STEAMMODE));

    // Confirming turns VX_STEAMMODE off, sends the wonfilter text after the leading bytes, stores
    // it in VX_FILTERQUERY, and fires steamModeChanged once with false.
    h.answer = true;
    h.runner->runCommand("wonmaster-wonfilter:\\gamedir\\cstrike:127.0.0.1:27010");
    ASSERT_EQ(h.sent.size(), 1u);
    EXPECT_EQ(h.sent[0], QByteArray("1\0\0\0\0\\gamedir\\cstrike\0", 22));
    EXPECT_FALSE(h.settings->boolean(SettingKey::VX_STEAMMODE));
    EXPECT_EQ(h.settings->string(SettingKey::VX_FILTERQUERY), "\\gamedir\\cstrike");
    ASSERT_EQ(mode.count(), 1);
    EXPECT_FALSE(mode.first().at(0).toBool());

    // Now a Steam master asks the other way.
    h.answer = false;
    // With the mode now off, a steammaster command asks too; declining makes the third prompt and
    // leaves the single earlier datagram.
    h.runner->runCommand("steammaster-3:127.0.0.1:27011");
    EXPECT_EQ(h.confirms, 3);
    EXPECT_EQ(h.sent.size(), 1u);
}

TEST(MenuCommands, SpecExamplesOfTheMasterHintAndSteamFilter)
{
    RunnerHarness h;
    // The first hint gets " empty full" added after its own text once *Q3* is removed; the second
    // has no such suffix and is sent after getservers exactly as written.
    h.runner->runCommand("idmaster-192.0.2.10:27950-68 empty*Q3*");
    h.runner->runCommand("idmaster-192.0.2.10:27950-SOF2FULL 2004");
    h.runner->runCommand("steammaster-3:192.0.2.10:27011");
    ASSERT_EQ(h.sent.size(), 3u);
    EXPECT_EQ(h.sent[0], "\xff\xff\xff\xffgetservers 68 empty empty full");
    EXPECT_EQ(h.sent[1], "\xff\xff\xff\xffgetservers SOF2FULL 2004");
    EXPECT_EQ(h.sent[2], QByteArray("1\x03"
                                    "0.0.0.0:0\0\0",
                                    13));
    EXPECT_EQ(h.settings->string(SettingKey::VX_FILTERQUERY), ":3");
}

TEST(MenuCommands, ItemsThatRunNoCommandDoNothing)
{
    RunnerHarness h;
    // Tag 0, and then depth 5, each make run_menu_command ignore the entry, so nothing is sent and
    // recent stays empty; an unknown command and a port above 65535 are ignored as well.
    MenuEntry e = command("x", "idmaster-127.0.0.1:27950-68");
    e.tag = 0;
    h.runner->run_menu_command(e);
    e.tag = 1;
    e.depth = 5;
    h.runner->run_menu_command(e);
    EXPECT_TRUE(h.sent.empty());
    EXPECT_TRUE(h.runner->recent().isEmpty());
    h.runner->runCommand("nothing-we-know");
    h.runner->runCommand("idmaster-127.0.0.1:99999-68");
    EXPECT_TRUE(h.sent.empty());
}

TEST(MenuCommands, LinksOpenOnlyWebAddresses)
{
    RunnerHarness h;
    QSignalSpy opened(h.runner.get(), &MenuCommandRunner::openUrlRequested);
    // Only the https link is opened; the file, javascript and bare-path targets are dropped
    // without a signal.
    h.runner->runCommand("url-https://www.ioquake3.org/");
    h.runner->runCommand("url-file:///etc/passwd");
    h.runner->runCommand("url-javascript:alert(1)");
    h.runner->runCommand("url-/usr/bin/xterm");
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.first().at(0).toUrl(), QUrl("https://www.ioquake3.org/"));
}

TEST(MenuCommands, GslistLinksNeedTheGameKey)
{
    RunnerHarness h;
    QSignalSpy imported(h.runner.get(), &MenuCommandRunner::listImported);
    // A gslist command that lacks the key is not run, so no listImported fires.
    h.runner->runCommand("gslist-\"-n\" ut -o 1");
    EXPECT_EQ(imported.count(), 0);
    // Fixes the exact key field that is derived from a six-character key.
    EXPECT_EQ(MenuCommandText::keyFieldFor("Z5Nfb0"), "00Z050N0f0b000");
    const auto o =
        MenuCommandText::parseGslist("-Y ut Z5Nfb0 -x 127.0.0.1:28900 -f \"\\hostname\\x y\" -o 1");
    ASSERT_TRUE(o);
    EXPECT_EQ(o->game, "ut");
    EXPECT_EQ(o->key, "Z5Nfb0");
    EXPECT_EQ(o->host, "127.0.0.1");
    EXPECT_EQ(o->port, 28900);
    EXPECT_EQ(o->filter, "\\hostname\\x y");
    EXPECT_FALSE(MenuCommandText::parseGslist("-x host:0 -n ut"));
}

} // namespace

namespace {

TEST(MenuFileReader, PropertiesAfterChildObjectsAreRefused)
{
    // Found by fuzzing: such a file was read, and written back reordered.
    const QByteArray text = "object menu_RecentServers: TTBXSubmenuItem\r\n"
                            "  object mru_1: TTBXItem\r\n"
                            "    Tag = 2\r\n"
                            "  end\r\n"
                            "  Tag = 2\r\n"
                            "end\r\n";
    QString error;
    EXPECT_FALSE(MasterMenu::parse(text, &error));
    EXPECT_TRUE(error.contains("line 5")) << error.toStdString();
    RecentMasters recent;
    EXPECT_FALSE(recent.fromText(text));
}

} // namespace

namespace {

TEST(MenuCommands, KeyboardTogglesFlipTheirSettings)
{
    RunnerHarness h;
    // Collects DebugLog lines as level|text so the exact messages from each toggle can be
    // compared.
    QStringList lines;
    const auto c =
        QObject::connect(&DebugLog::instance(), &DebugLog::line, [&](int level, const QString &text) {
            lines << QString::number(level) + "|" + text;
        });
    // Starting from VX_STEAMMODE true, two toggles turn it off and then on; the country-filter
    // toggle names VX_USERCOUNTRY, DE here, in its message.
    h.runner->toggle_steam_mode();
    EXPECT_FALSE(h.settings->boolean(SettingKey::VX_STEAMMODE));
    h.runner->toggle_steam_mode();
    EXPECT_TRUE(h.settings->boolean(SettingKey::VX_STEAMMODE));
    h.settings->setString(SettingKey::VX_USERCOUNTRY, "DE");
    h.runner->toggle_country_filter();
    EXPECT_TRUE(h.settings->boolean(SettingKey::VX_USEGSCOUNTRYFILTER));
    h.runner->toggle_country_filter();
    // Disconnects before comparing, because the lambda captures the local list by reference and
    // must not fire once the test has returned.
    QObject::disconnect(c);
    EXPECT_EQ(lines,
              (QStringList{
                  "1|Steam mode DISABLED - WON masters operable. F10 to toggle.",
                  "1|Steam mode ENABLED - WON masters will not function. F10 to toggle.",
                  "1|Gamespy country filter is now active for - DE. F11 to toggle.",
                  "1|Gamespy country filter not being used. Grabbing all available servers from now on. F11 "
                  "to toggle.",
              }));
}

} // namespace
