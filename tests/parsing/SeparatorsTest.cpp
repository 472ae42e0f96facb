// SPDX-License-Identifier: GPL-3.0-or-later
// The one-pass separator walk and the in-place colour strip must give exactly
// what the plain walks give, on every captured reply and on the awkward edges.
#include "parsing/ParseSupport.h"
#include "parsing/Separators.h"
#include "support/TestData.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

using namespace vantix;

namespace {

using Pairs = std::vector<std::pair<QByteArray, QByteArray>>;

// Reference walk: forEachPair with a one-byte separator, copying each key and value; returning
// true keeps the walk going.
Pairs plainPairs(QByteArrayView text, char separator)
{
    Pairs pairs;
    parse::forEachPair(text, QByteArrayView(&separator, 1), [&](QByteArrayView k, QByteArrayView v) {
        pairs.emplace_back(k.toByteArray(), v.toByteArray());
        return true;
    });
    return pairs;
}

// The same collection taken through the Separators walk, so that the two lists can be compared
// entry by entry.
Pairs cutPairs(const Separators &cuts)
{
    Pairs pairs;
    cuts.forEachPair([&](QByteArrayView k, QByteArrayView v) {
        pairs.emplace_back(k.toByteArray(), v.toByteArray());
        return true;
    });
    return pairs;
}

void expectSameAsPlain(QByteArrayView text, char separator)
{
    // Checks every separator position against a plain scan, in order, and then the pair count and
    // the pairs themselves.
    const Separators cuts(text, separator);
    std::vector<qsizetype> positions;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == separator)
            positions.push_back(i);
    ASSERT_EQ(cuts.count(), qsizetype(positions.size()));
    for (qsizetype i = 0; i < cuts.count(); ++i)
        ASSERT_EQ(cuts.at(i), positions[size_t(i)]);
    const Pairs plain = plainPairs(text, separator);
    EXPECT_EQ(cuts.pairCount(), qsizetype(plain.size()));
    EXPECT_EQ(cutPairs(cuts), plain);
}

// Every file under tests/data, as captured.
std::vector<QByteArray> allFixtures()
{
    std::vector<QByteArray> files;
    // Walks the data directory recursively and skips any file that fails to open.
    QDirIterator it(test::dataPath(QStringLiteral(".")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files.push_back(file.readAll());
    }
    return files;
}

} // namespace

TEST(Separators, PairsMatchThePlainWalkOnEdges)
{
    // Empty text, lone and trailing separators, 15 to 17 separators in a row, and runs too long
    // for the stack.
    const QByteArray edges[] = {
        "", "\\", "\\\\", "a", "a\\", "\\a", "a\\b", "a\\b\\", "a\\b\\\\", "a\\b\\c", "a\\b\\c\\",
        "\\\\\\", " k \\ v \\k2", QByteArray(15, '\\'), QByteArray(16, '\\'), QByteArray(17, '\\'),
        QByteArray(33, 'x') + "\\" + QByteArray(14, 'y'),
        // More separators than fit on the stack.
        QByteArray(1000, '\\'), QByteArray("k\\v\\").repeated(300) + "tail",
    };
    for (const QByteArray &text : edges) {
        SCOPED_TRACE(text.left(40).toStdString());
        expectSameAsPlain(text, '\\');
    }
}

TEST(Separators, PairsMatchThePlainWalkOnEveryFixtureAtEveryOffset)
{
    const std::vector<QByteArray> files = allFixtures();
    // Requires more than 50 files, so a wrong data path cannot pass with nothing checked.
    ASSERT_GT(files.size(), 50u);
    for (const QByteArray &file : files) {
        // Start offsets 0 to 16 shift each file's alignment, and each slice is checked with four
        // separators.
        for (qsizetype from = 0; from < qMin<qsizetype>(file.size(), 17); ++from) {
            const QByteArrayView text = QByteArrayView(file).sliced(from);
            for (const char separator : {'\\', '\n', '\0', char(0xFF)})
                expectSameAsPlain(text, separator);
        }
    }
}

TEST(ColourDigits, InPlaceStripMatchesThePlainOneOnEveryShortText)
{
    // Every text of up to six bytes over the bytes that matter.
    const char alphabet[] = {'^', '0', '1', '9', 'a'};
    std::vector<QByteArray> texts{QByteArray()};
    // Each round extends only the texts one byte shorter, giving 1 + 5 + 25 + 125 + 625 + 3125 +
    // 15625 = 19531 texts.
    for (int length = 1; length <= 6; ++length) {
        std::vector<QByteArray> longer;
        for (const QByteArray &t : texts)
            if (t.size() == length - 1)
                for (const char c : alphabet)
                    longer.push_back(t + c);
        texts.insert(texts.end(), longer.begin(), longer.end());
    }
    for (const QByteArray &text : texts) {
        // No text is longer than six bytes, so it fits whole in the ShortString<100>.
        ShortString<100> inPlace(text);
        parse::stripColourDigits(inPlace);
        ASSERT_EQ(inPlace.bytes(), parse::stripColourDigits(text)) << text.toStdString();
    }
}
