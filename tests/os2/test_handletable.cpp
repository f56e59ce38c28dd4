// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/handletable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using os2::HandleTable;

// Checks the order in which HandleTable gives out handles: upwards from the first one, past the
// largest value round to 1, and over those in use. Zero is never a handle but the sign of a full
// table. Small handle types let the tests reach the wrap and the full table quickly.
TEST(HandleTable, HandlesComeInTurnFromTheFirst)
{
    HandleTable<uint32_t, std::string> table(0x00010000);
    EXPECT_EQ(table.add("a"), 0x00010000u);
    EXPECT_EQ(table.add("b"), 0x00010001u);
    ASSERT_TRUE(table.remove(0x00010000));
    // A freed handle comes back only after the others.
    EXPECT_EQ(table.add("c"), 0x00010002u);
    EXPECT_EQ(table.find(0x00010001).value_or(""), "b");
    EXPECT_FALSE(table.find(0x00010000));
}

TEST(HandleTable, WrapsPastZeroAndHandlesInUse)
{
    HandleTable<uint16_t, int> table(0xFFFE);
    EXPECT_EQ(table.add(1), 0xFFFE);
    EXPECT_EQ(table.add(2), 0xFFFF);
    // The handle after 0xFFFF would be 0, which is skipped.
    EXPECT_EQ(table.add(3), 1);
    ASSERT_TRUE(table.remove(0xFFFE));
    ASSERT_TRUE(table.remove(0xFFFF));
    // Up to the end again, then past a handle held elsewhere.
    HandleTable<uint16_t, int>::Locked locked = table.locked();
    for (int i = 2; i <= 0xFFFD; ++i)
        ASSERT_EQ(locked.add(i), i);
    // The search stands at 0xFFFE, which is free in the table, but the predicate reports it as
    // taken, so the next one is given.
    EXPECT_EQ(locked.freeHandle([](uint16_t handle) { return handle == 0xFFFE; }), 0xFFFF);
}

TEST(HandleTable, FullTableGivesNoHandleAndKeepsNothing)
{
    HandleTable<uint8_t, int> table;
    for (int i = 1; i <= 0xFF; ++i)
        ASSERT_EQ(table.add(i), i);
    EXPECT_EQ(table.add(0), 0);
    // The count is still 255, so the refused value was not stored.
    EXPECT_EQ(table.locked().records().size(), 0xFFu);
    ASSERT_TRUE(table.remove(7));
    // With only 7 free the search has to go round the whole range to find it.
    EXPECT_EQ(table.add(0), 7);
}
