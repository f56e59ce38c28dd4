// SPDX-License-Identifier: GPL-2.0-or-later
#include "cp850/cp850.h"

#include <gtest/gtest.h>

using namespace os2::cp850;

// Checks the conversion between CP850 and UTF-8 in both directions: each nonzero byte there and
// back, some known pairs, and texts that must be refused. toUtf8 gives a string directly, while
// fromUtf8 gives a result that can be empty and has to be tested before use.
TEST(Cp850, EveryByteSurvivesTheRoundTrip)
{
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        auto back = fromUtf8(toUtf8(one));
        ASSERT_TRUE(back) << b;
        EXPECT_EQ(*back, one) << b;
    }
}

TEST(Cp850, KnownCharacters)
{
    struct Case {
        // A hex escape runs on as long as hex digits follow. "M\x81nchen" works because n is not
        // one.
        std::string cp850;
        std::string utf8;
    } cases[] = {
        { "TEX", "TEX" },
        { "\x81", "\xC3\xBC" }, // u umlaut
        { "\xE1", "\xC3\x9F" }, // sharp s
        { "\x9C", "\xC2\xA3" }, // pound sign
        { "\xB0", "\xE2\x96\x91" }, // light shade
        { "M\x81nchen", "M\xC3\xBCnchen" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toUtf8(c.cp850), c.utf8);
        EXPECT_EQ(fromUtf8(c.utf8), c.cp850);
    }
}

TEST(Cp850, TextsCp850CannotHoldAreRefused)
{
    EXPECT_FALSE(fromUtf8("\xE2\x82\xAC")); // euro sign
    EXPECT_FALSE(fromUtf8("\xF0\x9F\x98\x80")); // an emoji
    EXPECT_FALSE(fromUtf8("\xC3")); // cut sequence
    // Read without a check for length these two bytes would give 0x2F, a plain slash that CP850
    // does have, so the refusal must come from the form of the sequence.
    EXPECT_FALSE(fromUtf8("\xC0\xAF")); // over-long slash
    EXPECT_FALSE(fromUtf8("\xED\xA0\x80")); // surrogate
}
