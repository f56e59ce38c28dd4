// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's help library: every panel its help tables name is there, and
// the library reads without a fault.
#include "hlp/help_library.h"

#include <gtest/gtest.h>

#include <set>

using namespace os2::hlp;

TEST(VarekHelpLibrary, HasEveryPanelTheShellNames)
{
    auto library = HelpLibrary::load(VAREK_HLP);
    ASSERT_TRUE(library) << VAREK_HLP << ": " << library.error();
    std::vector<uint16_t> named = { 2100, 2102, 2104, 2105, 2106, 2107, 2200, 2300, 2400, 2500, 2600, 2700, 2800 };
    for (uint16_t id = 2109; id <= 2126; ++id)
        named.push_back(id);
    for (uint16_t id : named) {
        const Panel* panel = library->panel(id);
        ASSERT_NE(panel, nullptr) << id;
        EXPECT_FALSE(panel->blocks.empty()) << id;
    }
}

// The index lists the panels by title: no two may look the same there.
TEST(VarekHelpLibrary, TitlesAreUnique)
{
    auto library = HelpLibrary::load(VAREK_HLP);
    ASSERT_TRUE(library) << library.error();
    std::set<std::string> titles;
    for (const Panel* panel : library->index())
        EXPECT_TRUE(titles.insert(panel->title).second) << panel->title;
}
