// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/PeerTable.h"

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace vantix;

namespace {

// Copies the table into an ordered map through forEach, and fails if forEach visits any key twice.
std::map<quint64, qint64> contentsOf(const PeerTable<qint64> &table)
{
    std::map<quint64, qint64> out;
    table.forEach([&out](quint64 key, qint64 value) { EXPECT_TRUE(out.emplace(key, value).second); });
    return out;
}

} // namespace

// Adds and removes in every order against a plain ordered map. Keys come from
// a small crowded range (neighbouring addresses and ports, as a server list
// has them) plus the all-ones key the table keeps apart, so probe runs form,
// wrap round the end of the array and are cut by removals.
TEST(PeerTable, HoldsTheSameAsAPlainMapThroughAnyMixOfOperations)
{
    for (const unsigned seed : {1u, 7u, 2024u}) {
        std::mt19937 random(seed);
        PeerTable<qint64> table;
        std::map<quint64, qint64> reference;
        const auto keyAt = [](unsigned n) {
            // Key 0 becomes the all-ones key. Any other n becomes address 0x7f000000 + n/4 in the
            // upper bits with port 27960 + n%4 in the low 16 bits, so n = 5 gives 0x7F0000016D39
            // (port 27961). The 700 keys crowd onto 175 addresses.
            return n == 0 ? ~quint64(0) : quint64(0x7f000000u + n / 4) << 16 | (27960 + n % 4);
        };
        for (int step = 0; step < 40000; ++step) {
            const quint64 key = keyAt(random() % 700);
            // The mix is four tenths insert-or-assign, three tenths erase, one tenth find, one
            // tenth a clear that happens only 1 time in 200, and one tenth removeIf.
            switch (random() % 10) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const qint64 value = random();
                // tryEmplace returns the slot together with whether the key is new, and the value
                // is written through the slot in either case, just as the map assignment does.
                const auto [slot, added] = table.tryEmplace(key);
                EXPECT_EQ(added, !reference.contains(key));
                *slot = value;
                reference[key] = value;
                break;
            }
            case 4:
            case 5:
            case 6:
                EXPECT_EQ(table.erase(key), reference.erase(key) == 1);
                break;
            case 7: {
                const qint64 *found = table.find(key);
                const auto it = reference.find(key);
                ASSERT_EQ(found != nullptr, it != reference.end());
                if (found) {
                    EXPECT_EQ(*found, it->second);
                }
                break;
            }
            case 8:
                if (random() % 200 == 0) {
                    table.clear();
                    reference.clear();
                }
                break;
            default: {
                const qint64 limit = random();
                // Values and limits are both random 32-bit draws, so each sweep removes a varying
                // share of the entries and can cut probe runs in several places at once.
                table.removeIf([limit](quint64, qint64 value) { return value < limit / 2; });
                std::erase_if(reference, [limit](const auto &entry) { return entry.second < limit / 2; });
                break;
            }
            }
            // The size is compared after every step, so a failure points to the exact operation
            // that broke it.
            ASSERT_EQ(table.size(), qsizetype(reference.size())) << "seed " << seed << " step " << step;
        }
        EXPECT_EQ(contentsOf(table), reference) << "seed " << seed;
        // Every key in the range is checked, absent ones included, so a removed key that can still
        // be found also fails.
        for (unsigned n = 0; n < 700; ++n)
            EXPECT_EQ(table.contains(keyAt(n)), reference.contains(keyAt(n)));
    }
}

// The table is reserved for only 10 entries and then filled with 100000 keys spaced 65536 apart,
// which leaves the low 16 bits zero, so it has to grow many times.
TEST(PeerTable, GrowsPastItsReserveAndIsEmptyAndUsableWhenCleared)
{
    PeerTable<int> table;
    table.reserve(10);
    for (int i = 0; i < 100000; ++i)
        table[quint64(i) * 65536] = i;
    ASSERT_EQ(table.size(), 100000);
    for (int i = 0; i < 100000; i += 999)
        ASSERT_EQ(*table.find(quint64(i) * 65536), i);
    table.clear();
    EXPECT_TRUE(table.empty());
    // After clear, no key can be found, including key 0, and operator[] can still insert afresh.
    EXPECT_EQ(table.find(0), nullptr);
    table[5] = 1;
    EXPECT_EQ(table.size(), 1);
}
