// SPDX-License-Identifier: GPL-3.0-or-later
#include "KeycalcLibrary.h"
#include "support/TestData.h"

#include <QByteArray>
#include <QList>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using vantix::test::KeycalcLibrary;
using vantix::test::readData;
using vantix::test::referenceSeckey;

namespace {

struct PublicVector
{
    // One line of the vectors file holds key, challenge, mode and expected answer, tab-separated
    // in that order.
    QByteArray key;
    QByteArray challenge;
    int mode = 0;
    QByteArray expected;
};

QList<PublicVector> publicVectors()
{
    QList<PublicVector> vectors;
    const QList<QByteArray> lines = readData("reference/gsseckey-vectors.tsv").split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // first line is the header
        const QList<QByteArray> fields = lines.at(i).split('\t');
        // Lines with fewer than four fields, such as the empty piece after the final newline, are
        // skipped.
        if (fields.size() < 4)
            continue;
        vectors.append({fields.at(0), fields.at(1), fields.at(2).toInt(), fields.at(3)});
    }
    return vectors;
}

class Keycalc : public ::testing::Test
{
protected:
    // Stops each test when the library or any of its three exports failed to load, printing the
    // loader's error.
    void SetUp() override { ASSERT_TRUE(lib.loaded()) << lib.errorString().toStdString(); }
    KeycalcLibrary lib;
};

// Challenges of every length from 0 to 20 built from varied bytes, including
// high ones, so the carry of the index through the challenge is exercised.
QList<QByteArray> derivedChallenges()
{
    QList<QByteArray> out;
    for (int length = 0; length <= 20; ++length) {
        QByteArray c;
        for (int i = 0; i < length; ++i)
            c.append(char(1 + (length * 37 + i * 101) % 255));
        out.append(c);
    }
    out.append("wookie");
    out.append("rW17Ko");
    // 64 bytes of 0xFF put the highest byte value through a long challenge.
    out.append(QByteArray(64, '\xff'));
    return out;
}

} // namespace

TEST_F(Keycalc, EveryPublicVectorPasses)
{
    const auto vectors = publicVectors();
    // The file must hold exactly three vectors, so a lost line fails here instead of quietly
    // shrinking the check.
    ASSERT_EQ(vectors.size(), 3);
    for (const auto &v : vectors) {
        EXPECT_EQ(lib.seckey(v.challenge, v.key, v.mode), v.expected) << v.key.constData();
        // The check implementation must agree with the world before it is
        // trusted for the cases the world gives no answer for.
        EXPECT_EQ(referenceSeckey(v.challenge, v.key, v.mode), v.expected) << v.key.constData();
    }
}

TEST_F(Keycalc, RealGreetingGivesItsKnownAnswer)
{
    // The master's fixed prefix is 15 characters; the rest is the challenge.
    const QByteArray greeting = readData("reference/gamespy-master-tcp-greeting-epic-wookie.bin");
    // 21 bytes: the 15-byte fixed prefix and a six-byte challenge, which gives eight digits.
    ASSERT_EQ(greeting.size(), 21);
    EXPECT_EQ(greeting.left(15), QByteArrayLiteral("\\basic\\\\secure\\"));
    EXPECT_EQ(lib.seckey(greeting.mid(15), "Z5Nfb0", 0), "2/TYFMRc");
}

TEST_F(Keycalc, AgreesWithTheCheckImplementationInEveryMode)
{
    const QList<QByteArray> keys = {"Z5Nfb0", "d4kZca", "k", "a much longer key than six",
                                    QByteArray("\x80\xfe\x01", 3)};
    for (const QByteArray &key : keys) {
        for (const QByteArray &challenge : derivedChallenges()) {
            // Modes -1 and 4 lie outside 0-3 and must match the reference, which treats every mode
            // but 2 alike.
            for (int mode = -1; mode <= 4; ++mode) {
                QByteArray libScrambled;
                QByteArray refScrambled;
                const QByteArray got = lib.seckey(challenge, key, mode, &libScrambled);
                EXPECT_EQ(got, referenceSeckey(challenge, key, mode, &refScrambled))
                    << "key " << key.toHex().constData() << " challenge " << challenge.toHex().constData()
                    << " mode " << mode;
                // Scrambled buffers are compared only in mode 0.
                if (mode == 0) {
                    EXPECT_EQ(libScrambled, refScrambled);
                }
                // Derived challenges hold no NUL, so the answer has four digits per whole group of
                // three bytes: 20 bytes give 24.
                EXPECT_EQ(got.size(), 4 * (challenge.size() / 3));
            }
        }
    }
}

TEST_F(Keycalc, OutputLengthFollowsCompleteGroupsOfThree)
{
    // Seven or eight bytes still hold only two whole groups, so all three answers have eight
    // digits.
    EXPECT_EQ(lib.seckey("wookie", "Z5Nfb0", 0).size(), 8);
    EXPECT_EQ(lib.seckey("wookieX", "Z5Nfb0", 0).size(), 8);
    EXPECT_EQ(lib.seckey("wookieXY", "Z5Nfb0", 0).size(), 8);
    // The dropped tail still moves the keystream but never shows in the answer.
    EXPECT_EQ(lib.seckey("wookieX", "Z5Nfb0", 0), "2/TYFMRc");
    // Fewer than three bytes leave no whole group, so the answer is empty.
    EXPECT_EQ(lib.seckey("w", "Z5Nfb0", 0), "");
    EXPECT_EQ(lib.seckey("wo", "Z5Nfb0", 0), "");
    EXPECT_EQ(lib.seckey("", "Z5Nfb0", 0), "");
}

TEST_F(Keycalc, ModesOneAndThreeMatchModeZeroButTwoDiffers)
{
    for (const auto &v : publicVectors()) {
        const QByteArray zero = lib.seckey(v.challenge, v.key, 0);
        EXPECT_EQ(lib.seckey(v.challenge, v.key, 1), zero);
        EXPECT_EQ(lib.seckey(v.challenge, v.key, 3), zero);
        // Mode 2 differs because of its extra XOR with the key before encoding.
        EXPECT_NE(lib.seckey(v.challenge, v.key, 2), zero);
    }
}

TEST_F(Keycalc, ChallengeBufferHoldsTheScrambledBytes)
{
    QByteArray scrambled;
    lib.seckey("wookie", "Z5Nfb0", 0, &scrambled);
    // Re-encoding the scrambled buffer must give the answer itself.
    EXPECT_EQ(scrambled.size(), 6);
    EXPECT_NE(scrambled, QByteArrayLiteral("wookie"));
    // Six scrambled bytes are two whole groups, so their base64 is the full answer with no
    // padding.
    EXPECT_EQ(scrambled.toBase64(), QByteArrayLiteral("2/TYFMRc"));
}

TEST_F(Keycalc, StopsAtTheFirstNulOfTheChallenge)
{
    QByteArray scrambled;
    const QByteArray withNul("wookie\0tail", 11);
    // Scrambling stops at the NUL. The answer matches plain "wookie", and the bytes from the NUL
    // on come back unchanged.
    EXPECT_EQ(lib.seckey(withNul, "Z5Nfb0", 0, &scrambled), "2/TYFMRc");
    EXPECT_EQ(scrambled.mid(6), QByteArray("\0tail", 5));
}

TEST_F(Keycalc, EmptyKeyGivesAnEmptyAnswerAndLeavesTheChallengeAlone)
{
    QByteArray scrambled;
    // An empty key scrambles nothing, leaving the challenge as given.
    EXPECT_EQ(lib.seckey("wookie", "", 0, &scrambled), "");
    EXPECT_EQ(scrambled, QByteArrayLiteral("wookie"));
    // A missing key or challenge is an empty answer too, not a crash.
    using SeckeyFn = keycalc_gsseckey_fn;
    // The raw export is resolved again so null pointers can be passed, which the wrapper never
    // does.
    const auto seckey = reinterpret_cast<SeckeyFn>(lib.library().resolve("gsseckey"));
    char dst[16] = "untouched";
    char src[] = "wookie";
    // A null key or challenge writes an empty string into dst and still returns dst. A null dst
    // gives null.
    EXPECT_EQ(seckey(dst, src, nullptr, 0), dst);
    EXPECT_STREQ(dst, "");
    std::strcpy(dst, "untouched");
    EXPECT_EQ(seckey(dst, nullptr, "Z5Nfb0", 0), dst);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(seckey(nullptr, src, "Z5Nfb0", 0), nullptr);
}

TEST_F(Keycalc, ValfuncIsTheBase64Alphabet)
{
    const QByteArray alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Values 0-63 map to the base64 alphabet in order. Any other value, negative or large, gives
    // 0.
    for (int v = 0; v < 64; ++v)
        EXPECT_EQ(lib.valfunc(v), alphabet.at(v)) << v;
    for (int v : {-1, 64, 65, 255, 256, -256, 1 << 30})
        EXPECT_EQ(lib.valfunc(v), 0) << v;
}

TEST_F(Keycalc, StristrFindsCaseInsensitivelyForAsciiLettersOnly)
{
    const char haystack[] = "GameSpy";
    EXPECT_EQ(lib.stristr(haystack, "SPY"), haystack + 4);
    EXPECT_EQ(lib.stristr(haystack, "gamespy"), haystack);
    EXPECT_EQ(lib.stristr(haystack, "y"), haystack + 6);
    // An empty needle matches at the start of a non-empty haystack. An empty haystack gives null,
    // even for an empty needle.
    EXPECT_EQ(lib.stristr(haystack, ""), haystack);
    EXPECT_EQ(lib.stristr(haystack, "GameSpyX"), nullptr);
    EXPECT_EQ(lib.stristr(haystack, "spz"), nullptr);
    EXPECT_EQ(lib.stristr("", ""), nullptr);
    EXPECT_EQ(lib.stristr("", "a"), nullptr);
    // Overlapping start: the first full match wins.
    const char repeat[] = "aaAB";
    // The tries at 0 and 1 both fail on their second byte, so the first full match starts at index
    // 2.
    EXPECT_EQ(lib.stristr(repeat, "ab"), repeat + 2);
    // Bytes outside A-Z compare exactly: '@' (0x40) and '`' (0x60) differ by
    // the case bit but are not letters, nor are Latin-1 capitals.
    EXPECT_EQ(lib.stristr("x@y", "`"), nullptr);
    EXPECT_EQ(lib.stristr("\xc4rger", "\xe4rger"), nullptr);
    // A null haystack or needle gives null.
    EXPECT_EQ(lib.stristr(nullptr, "a"), nullptr);
    EXPECT_EQ(lib.stristr("a", nullptr), nullptr);
}

TEST_F(Keycalc, CallsFromManyThreadsDoNotDisturbEachOther)
{
    const auto vectors = publicVectors();
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        // Each thread counts only into its own slot of failures, and the vectors and library are
        // only read, so the threads write nothing they share.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 2000; ++round) {
                // The offset t + round spreads the four threads across the three vectors at any
                // moment.
                const auto &v = vectors.at((t + round) % vectors.size());
                if (lib.seckey(v.challenge, v.key, v.mode) != v.expected)
                    ++failures[t];
            }
        });
    }
    for (auto &th : threads)
        th.join();
    // Every thread must finish all 2000 rounds without a single mismatch.
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}
