// SPDX-License-Identifier: GPL-3.0-or-later
#include "serverlist/ServerSorter.h"
#include "serverlist/ServerListDisplay.h"

#include <gtest/gtest.h>

using namespace vantix;

// Builds 400 synthetic server rows whose fields cycle with different moduli, so every column gets
// ties, mixed case, negative counts and an unparsable address. It then sorts them with sortedOrder
// for every column in both directions. Each result must be a permutation of the input indices, and
// each pair of neighbours must agree with compareServers in the requested direction. For columns
// other than IP and status, equal neighbours must also keep their input order, which is what
// proves the sort stable.
TEST(ServerSorter, OrderAgreesWithThePairwiseRuleAndIsStable)
{
    std::vector<Tserverdata> rows(400);
    for (int i = 0; i < int(rows.size()); ++i) {
        Tserverdata &s = rows[std::size_t(i)];
        // The moduli 11, 7 and 5 are pairwise coprime, so an address repeats only every 385 rows,
        // and rows i and i+385 give the IP column real ties.
        s.ip =
            QByteArray::number(i % 11) + ".0." + QByteArray::number(i % 7) + "." + QByteArray::number(i % 5);
        if (i % 37 == 0)
            s.ip = "not.an.ip"; // compares equal to everything
        s.hostname = (i % 2 ? "clan " : "Clan ") + QByteArray::number((i * 7919) % 53) +
                     " with a name longer than twenty-four bytes " + QByteArray::number(i % 3);
        // Every 29th row gets -1 players, and the status check below skips such rows.
        s.actplayers = i % 29 == 0 ? -1 : (i * 13) % 20;
        // This yields maxplayers of 10, 1005 or 2000 for i % 3 of 0, 1 and 2.
        s.maxplayers = 10 + (i % 3) * 995;
        s.gametype = i % 3 ? "Q3" : "q3";
        s.modtype = i % 4 ? "baseq3" : "cpma";
        s.map = QByteArray(1, char('a' + i % 26));
        s.servertype = i % 2 ? 'd' : 'L';
        s.ostype = i % 3 ? 'w' : 'l';
        s.ping = (i * 37) % 400;
        s.country = i % 2 ? "de" : "FR";
    }
    std::vector<const Tserverdata *> servers;
    for (const auto &s : rows)
        servers.push_back(&s);
    for (int column = 0; column < ServerListColumnCount; ++column) {
        for (auto order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            const auto idx = sortedOrder(servers, column, order);
            ASSERT_EQ(idx.size(), servers.size());
            // The index count equals the row count and every slot must be marked, so no index can
            // repeat and idx is a permutation.
            std::vector<bool> seen(servers.size());
            for (std::size_t i : idx)
                seen[i] = true;
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](bool b) { return b; }));
            for (std::size_t i = 1; i < idx.size(); ++i) {
                const Tserverdata &a = *servers[idx[i - 1]];
                const Tserverdata &b = *servers[idx[i]];
                // Rows without a comparable key stay put, so only check
                // neighbours that both have one.
                if (column == ColumnIp && (!ipSortNumber(a.ip.bytes()) || !ipSortNumber(b.ip.bytes())))
                    continue;
                if (column == ColumnStatus && (a.actplayers < 0 || b.actplayers < 0))
                    continue;
                const int c = compareServers(a, b, column);
                // Only the direction is checked, not strict order, so equal rows may sit side by
                // side in either direction.
                EXPECT_TRUE(order == Qt::AscendingOrder ? c <= 0 : c >= 0)
                    << "column " << column << " at " << i;
                if (c == 0 && column != ColumnIp && column != ColumnStatus)
                    EXPECT_LT(idx[i - 1], idx[i]) << "ties keep their order, column " << column;
            }
        }
    }
}
