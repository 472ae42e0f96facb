// SPDX-License-Identifier: GPL-3.0-or-later
#include "masters/ComponentStream.h"

#include <gtest/gtest.h>

using namespace vantix;

namespace {

// Every construct the menu files use, and a few they might: nested items five
// deep, #nnn codes, doubled quotes, strings continued with "+" (also starting
// on the line after "="), lists, collections, binary data, sets, hex and
// negative numbers, an unnamed and an inherited object, an index suffix,
// blank lines and trailing blanks.
const char *kMenu = R"(object menu_MasterServers: TTBXSubmenuItem
  Caption = 'Get Servers ...'
  ImageIndex = 14
  Tag = 412
  Options = [tboDropdownArrow, tboShowHint]
  object menu_Quake3: TTBXSubmenuItem
    Caption = 'Quake 3 '#38' Co'
    object menu_Q3_ioq3: TTBXItem
      Caption = 'ioquake3 master (it''s alive)'
      Hint = 'idmaster-master.ioquake3.org:27950-68 empty*Q3*'
      ImageIndex = 3
      Tag = 1
    end
    object menu_Q3_long: TTBXItem
      Caption = 
        'A caption long enough to be split over two lines by the stream ' +
        'writer of the toolbar pack'
      Hint = 'etmaster-127.0.0.1:27000-'#255#255#255#255'getservers 84'#0' x'
      Tag = 1
    end
    object TTBXSeparatorItem
    end
    object menu_Deep: TTBXSubmenuItem
      Caption = 'Deeper'
      object menu_Deeper: TTBXSubmenuItem
        Caption = 'Deeper still'
        object menu_Deepest: TTBXItem [3]
          Caption = 'Five levels down'
          Hint = 'steammaster-steamfilter:\gamedir\cstrike:255:127.0.0.1:27011'
          Tag = 1
          Left = -12
          Color = $00FF8000
          Ratio = 1.500000000000000000
        end
      end
    end
  end

  inherited menu_Lists: TTBXStringList   
    Strings.Strings = (
      'first line'
      'second '#9' line')
    Columns = <
      item
        Width = 64
      end
      item
        Caption = 'with > and < inside'
      end>
    Data = {
      0A0B0C0D0E0F
      101112}
  end
end
)";

// Reads `text`, failing the current test with the reader's own error message if nothing comes
// back. In that case it returns a one-object tree, so later calls on the result still have
// something to work on.
ComponentStream readOk(const QByteArray &text)
{
    QString error;
    auto stream = ComponentStream::read(text, &error);
    EXPECT_TRUE(stream.has_value()) << error.toStdString();
    if (!stream)
        return ComponentStream(std::make_unique<ComponentObject>("x", "TTBXItem"));
    return std::move(*stream);
}

// Every variant changes only the bytes around the tree: line endings, a missing final break, a
// byte order mark with extra blank lines, or leading blank lines. An unedited stream must write
// back exactly what it read, so the writer has to keep the original bytes rather than rebuild the
// layout.
TEST(ComponentStream, UnchangedFilesComeBackByteForByte)
{
    const QByteArray lf(kMenu);
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    // The CR LF copy is made before this list because three of the entries are built from it.
    const QByteArray variants[] = {
        lf,
        crlf,
        crlf.chopped(2),                                // no line break after the last "end"
        QByteArray("\xEF\xBB\xBF") + crlf + "\r\n\r\n", // byte order mark, blank lines at the end
        "\n\n  " + lf,                                  // blank lines before the root
    };
    for (const QByteArray &text : variants)
        EXPECT_EQ(readOk(text).write(), text);
}

TEST(ComponentStream, ReadsTheTreeAndItsValues)
{
    // The remaining checks in this test read from this one parse of the LF menu text.
    const ComponentStream stream = readOk(kMenu);
    const ComponentObject &root = stream.root();
    EXPECT_EQ(root.name(), "menu_MasterServers");
    EXPECT_EQ(root.className(), "TTBXSubmenuItem");
    EXPECT_EQ(root.integer("Tag"), 412);
    EXPECT_EQ(root.string("Caption"), QByteArray("Get Servers ..."));
    // Only menu_Quake3 and menu_Lists count as the root's children. The deeper menus hang below
    // menu_Quake3, and the "item ... end" entries of a collection are not child objects.
    ASSERT_EQ(root.children().size(), 2u);

    // menu_Q3_ioq3 sits two levels below the root, so find searches descendants, not just direct
    // children.
    const ComponentObject *ioq3 = root.find("menu_Q3_ioq3");
    ASSERT_TRUE(ioq3);
    EXPECT_EQ(ioq3->string("Hint"), QByteArray("idmaster-master.ioquake3.org:27950-68 empty*Q3*"));
    // The lower-case property name still matches "Caption", and the doubled quote inside the
    // string reads back as one apostrophe.
    EXPECT_EQ(ioq3->string("caption"), QByteArray("ioquake3 master (it's alive)")); // names ignore case
    // The #38 code between quoted runs becomes the '&' the expected value shows.
    EXPECT_EQ(root.find("menu_Quake3")->string("Caption"), QByteArray("Quake 3 & Co"));

    const ComponentObject *longItem = root.find("menu_Q3_long");
    // The two quoted pieces joined by "+" begin on the line after "Caption =". They are
    // concatenated without the line break or indentation between them.
    EXPECT_EQ(
        longItem->string("Caption"),
        QByteArray(
            "A caption long enough to be split over two lines by the stream writer of the toolbar pack"));
    // The #255 and #0 codes become raw bytes. The NUL is appended as a char because a QByteArray
    // built from a const char* stops at the first NUL.
    EXPECT_EQ(longItem->string("Hint"), QByteArray("etmaster-127.0.0.1:27000-\xFF\xFF\xFF\xFF"
                                                   "getservers 84") +
                                            '\0' + " x");

    // children()[0] is menu_Quake3. Index 2 is its third child, the separator after menu_Q3_ioq3
    // and menu_Q3_long.
    const ComponentObject &separator = *root.children()[0]->children()[2];
    // An object line with a class but no "Name:" gives an empty name.
    EXPECT_EQ(separator.name(), "");
    EXPECT_EQ(separator.className(), "TTBXSeparatorItem");

    const ComponentObject *deepest = root.find("menu_Deepest");
    ASSERT_TRUE(deepest);
    // The "[3]" suffix after the class is not taken into the class name.
    EXPECT_EQ(deepest->className(), "TTBXItem");
    EXPECT_EQ(deepest->integer("Left"), -12);
    // A "$" prefix reads the digits as hexadecimal.
    EXPECT_EQ(deepest->integer("Color"), 0x00FF8000);
    // The typed accessors do not convert between kinds. A float value gives no integer, and an
    // integer value gives no string.
    EXPECT_EQ(deepest->integer("Ratio"), std::nullopt);
    EXPECT_EQ(deepest->string("Tag"), std::nullopt);

    const ComponentObject *lists = root.find("menu_Lists");
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->className(), "TTBXStringList");
    // Lists, collections and binary blocks are kept as raw text from the opening bracket to the
    // closing one, inner line breaks and indentation included.
    EXPECT_EQ(lists->property("Strings.Strings")->value, "(\n      'first line'\n      'second '#9' line')");
    // The "> and <" inside the quoted caption do not end the collection, so the value runs on to
    // the final "end>".
    EXPECT_TRUE(lists->property("Columns")->value.endsWith("end>"));
    EXPECT_EQ(lists->property("Data")->value, "{\n      0A0B0C0D0E0F\n      101112}");
    // An "inherited" object is read like "object", and its collection items do not become
    // children.
    EXPECT_TRUE(lists->children().empty());
}

TEST(ComponentStream, ChangingOneValueRewritesOnlyItsLine)
{
    QByteArray crlf(kMenu);
    crlf.replace("\n", "\r\n");
    ComponentStream stream = readOk(crlf);
    // find gives a const pointer here, so the result is cast to edit the item in place.
    ComponentObject *ioq3 = const_cast<ComponentObject *>(stream.root().find("menu_Q3_ioq3"));
    // The new hint holds CR LF and quotes. The expected line shows CR LF written as #13#10 outside
    // the quotes, and each quote doubled inside a quoted run: 'quoted' becomes '''quoted'''.
    ioq3->setString("Hint", "idmaster-127.0.0.1:27950-68\r\n'quoted'");
    ioq3->setInteger("Tag", 2);

    // Every other line must stay byte-for-byte the same, CR LF endings and indentation included.
    QByteArray expected = crlf;
    expected.replace("      Hint = 'idmaster-master.ioquake3.org:27950-68 empty*Q3*'\r\n",
                     "      Hint = 'idmaster-127.0.0.1:27950-68'#13#10'''quoted'''\r\n");
    // "Tag = 1" appears in several items. Taking the preceding ImageIndex line into the pattern
    // limits the match to menu_Q3_ioq3's block.
    expected.replace("      ImageIndex = 3\r\n      Tag = 1\r\n",
                     "      ImageIndex = 3\r\n      Tag = 2\r\n");
    EXPECT_EQ(stream.write(), expected);
}

// The recent-masters file is written from scratch and must read back.
TEST(ComponentStream, NewTreeIsWrittenInTheStandardLayoutAndReadsBack)
{
    // Builds a tree in memory: a root with a caption and two items, each carrying binary bytes in
    // its hint.
    auto root = std::make_unique<ComponentObject>("menu_RecentServers", "TTBXSubmenuItem");
    root->setString("Caption", "Recent Masters");
    for (int i = 1; i <= 2; ++i) {
        auto item = std::make_unique<ComponentObject>("mru_" + QByteArray::number(i), "TTBXItem");
        item->setString("Caption", "menu_Q3_ioq3 -- ioquake3 master (it's alive)");
        // The string is split so that "c" is not taken into the \xFF hex escape, and the NUL is
        // appended separately.
        item->setString("Hint", QByteArray("etmaster-127.0.0.1:27000-\xFF\xFF\xFF\xFF"
                                           "c\n") +
                                    '\0');
        item->setInteger("ImageIndex", 3);
        item->setInteger("Tag", 2);
        root->addChild(std::move(item));
    }
    const ComponentStream written(std::move(root));
    const QByteArray text = written.write();
    // A tree built from scratch is written with CR LF endings and two spaces of indentation per
    // level, properties before child objects. The bytes 0xFF, LF and NUL become #255, #10 and #0,
    // and the last two follow the closing quote with no empty quoted run.
    EXPECT_TRUE(text.startsWith("object menu_RecentServers: TTBXSubmenuItem\r\n"
                                "  Caption = 'Recent Masters'\r\n"
                                "  object mru_1: TTBXItem\r\n"
                                "    Caption = 'menu_Q3_ioq3 -- ioquake3 master (it''s alive)'\r\n"
                                "    Hint = 'etmaster-127.0.0.1:27000-'#255#255#255#255'c'#10#0\r\n"));
    EXPECT_TRUE(text.endsWith("  end\r\nend\r\n"));

    // Reading the generated text and writing it again gives identical bytes, and the binary hint
    // decodes back unchanged.
    const ComponentStream back = readOk(text);
    EXPECT_EQ(back.write(), text);
    const ComponentObject *mru2 = back.root().find("mru_2");
    ASSERT_TRUE(mru2);
    EXPECT_EQ(mru2->string("Hint"), QByteArray("etmaster-127.0.0.1:27000-\xFF\xFF\xFF\xFF"
                                               "c\n") +
                                        '\0');
    EXPECT_EQ(mru2->integer("Tag"), 2);
}

TEST(ComponentStream, AddedAndRemovedPartsKeepTheRestIntact)
{
    // An LF file. The edits below must be written with LF endings, not the CR LF used for new
    // trees.
    const QByteArray text =
        "object m: TTBXSubmenuItem\n  Caption = 'x'\n  Tag = 7\n  object a: TTBXItem\n  end\nend\n";
    ComponentStream stream = readOk(text);
    // Removal goes by name regardless of case, and takes the whole "Caption" line.
    stream.root().removeProperty("caption");
    // The child has no Hint yet, so a new line is added at one level deeper than the child's own
    // "object" line.
    stream.root().children().front()->setString("Hint", "querylan");
    // The added child is written after the existing child, at the same indentation.
    stream.root().addChild(std::make_unique<ComponentObject>("b", "TTBXSeparatorItem"));
    EXPECT_EQ(stream.write(), "object m: TTBXSubmenuItem\n  Tag = 7\n  object a: TTBXItem\n"
                              "    Hint = 'querylan'\n  end\n  object b: TTBXSeparatorItem\n  end\nend\n");
}

TEST(ComponentStream, EveryByteSurvivesAStringRoundTrip)
{
    QByteArray all;
    // Builds every byte value 0 to 255 once, control bytes, quote and NUL included.
    for (int i = 0; i < 256; ++i)
        all += char(i);
    const QByteArray encoded = ComponentStream::encodeString(all);
    EXPECT_EQ(ComponentStream::decodeString(encoded), all);
    // The empty string encodes as two quotes, and two quotes decode to an empty string.
    EXPECT_EQ(ComponentStream::encodeString({}), "''");
    EXPECT_EQ(ComponentStream::decodeString("''"), QByteArray(""));
    // "#$41" is a hex code. A code above 255, #1078, comes out as the two UTF-8 bytes the expected
    // value shows.
    EXPECT_EQ(ComponentStream::decodeString("#$41'b'#1078"), QByteArray("Ab\xD0\xB6"));
    // A bare number, an unclosed quote and a "#" with no digits are all not strings.
    EXPECT_EQ(ComponentStream::decodeString("12"), std::nullopt);
    EXPECT_EQ(ComponentStream::decodeString("'open"), std::nullopt);
    EXPECT_EQ(ComponentStream::decodeString("#"), std::nullopt);
}

// Each bad input must be refused, and the message must begin with the expected "line N" and
// wording.
TEST(ComponentStream, MalformedFilesAreRefusedWithTheLine)
{
    struct Case
    {
        QByteArray text;
        const char *error;
    };
    const Case cases[] = {
        {"", "line 1"},
        {"Caption = 'x'\n", "line 1: expected \"object Name: Class\""},
        {"object a: TTBXItem\n  Caption = 'open\nend\n", "line 2: unterminated string"},
        {"object a: TTBXItem\n  Caption = 'x'\n", "line 1: object a has no \"end\""},
        {"object a: TTBXItem\nend\nobject b: TTBXItem\nend\n", "line 3: text after the last \"end\""},
        {"object a: TTBXItem\n  Caption 'x'\nend\n", "line 2: expected \"Name = value\""},
        {"object a: TTBXItem\n  Caption = 'x' +\n  Tag = 1\nend\n", "line 3: \"+\" not followed by a string"},
        {"object a: TTBXItem\n  Caption = 'x' 'y' z\nend\n", "line 2: unexpected text after a value"},
        {"object a: TTBXItem\n  Items = (\n 'x'\nend\n", "line 2: \"(\" is never closed"},
        {"object a:\nend\n", "line 1: object without a class name"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(ComponentStream::read(c.text, &error).has_value()) << c.text.toStdString();
        EXPECT_TRUE(error.startsWith(QLatin1String(c.error))) << error.toStdString() << " / " << c.error;
    }
}

// Each of 100000 object lines opens a level and none is closed. The read must fail with a
// nesting-limit message instead of descending once per level.
TEST(ComponentStream, DeepNestingIsRefusedNotRecursedInto)
{
    QByteArray text;
    for (int i = 0; i < 100000; ++i)
        text += "object a: TTBXSubmenuItem\n";
    QString error;
    EXPECT_FALSE(ComponentStream::read(text, &error).has_value());
    EXPECT_TRUE(error.contains("nested more than")) << error.toStdString();
}

// Cuts the menu at every length short of the whole. Each cut must either fail to read or write
// back exactly the cut text.
TEST(ComponentStream, EveryTruncationReadsCleanlyOrFails)
{
    const QByteArray text(kMenu);
    for (qsizetype n = 0; n < text.size(); ++n) {
        const QByteArray cut(text.constData(), n);
        // No error string is passed, so the reader must also work without one.
        const auto stream = ComponentStream::read(cut);
        if (stream) {
            EXPECT_EQ(stream->write(), cut);
        }
    }
}

} // namespace
