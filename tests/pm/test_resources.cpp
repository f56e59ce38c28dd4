// SPDX-License-Identifier: GPL-2.0-or-later
// Strings and pointers from the executable's resources.
#include "pm/pmtest.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstring>
#include <string>

using namespace pmtest;

namespace {

// Checks that strings and icon pointers load from the executable's resources through the PM calls.
// Each row of the string table is one parameterised run, which loads into a prefilled buffer and
// compares the returned length, the text and the byte just after the size given. Separate tests
// cover the error a missing string leaves, and an icon's way from its handle through WM_SETICON to
// the pixels of the frame's window icon.
struct StringCase {
    ULONG id;
    LONG cchMax;
    const char* expected;
    LONG length;
};

// The test listing shows a case by this, not by its bytes.
void PrintTo(const StringCase& c, std::ostream* os)
{
    *os << "id " << c.id << " into " << c.cchMax;
}

class LoadString : public testing::TestWithParam<StringCase> { };

TEST_P(LoadString, CutsToTheBufferAndTerminates)
{
    const StringCase& c = GetParam();
    char buffer[200];
    // The fill makes a stray write visible. The buffer has to be longer than the largest cchMax,
    // 160, so that buffer[cchMax] lies inside it.
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, c.id, c.cchMax, buffer), c.length);
    EXPECT_STREQ(buffer, c.expected);
    // Nothing past the buffer given is touched.
    EXPECT_EQ(buffer[c.cchMax], '#');
}

// The size counts the terminator: "VAREK" needs 6, so 5 gives "VARE" with length 4, and 1 leaves
// room for the terminator alone. Names are built from id and size, so no two rows may share both.
INSTANTIATE_TEST_SUITE_P(Cases, LoadString,
    testing::Values(StringCase { 303, 10, "VAREK", 5 }, StringCase { 303, 6, "VAREK", 5 },
        StringCase { 303, 5, "VARE", 4 }, StringCase { 303, 1, "", 0 }, StringCase { 310, 80, "x", 1 },
        StringCase { 360, 80, "Z\x81rich", 6 },
        StringCase { 350, 160,
            "         There are still active sessions!\r\r         Do you "
            "want to terminate Varek? \r ",
            86 },
        StringCase { 999, 80, "", 0 }),
    [](const auto& info) { return "Id" + std::to_string(info.param.id) + "Into" + std::to_string(info.param.cchMax); });

TEST(LoadStringErrors, MissingStringSetsTheError)
{
    char buffer[8] = "old";
    // Reading the error also resets it, so the one checked below comes from this load.
    WinGetLastError(hab);
    EXPECT_EQ(WinLoadString(hab, NULLHANDLE, 999, sizeof buffer, buffer), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(WinGetLastError(hab), static_cast<ERRORID>(PMERR_RESOURCE_NOT_FOUND));
}

TEST(LoadPointer, IconFromItsImagesAndNothingForAMissingOne)
{
    HPOINTER icon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1);
    EXPECT_NE(icon, NULLHANDLE);
    // Loading the same id again gives the handle already made, not a second one.
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 1), icon);
    EXPECT_EQ(WinLoadPointer(HWND_DESKTOP, NULLHANDLE, 2), NULLHANDLE);

    HWND frame = loadMainWindow();
    EXPECT_TRUE(LONGFROMMR(WinSendMsg(frame, WM_SETICON, MPFROMLONG(icon), 0)));
    QIcon shown = widgetOf(frame)->windowIcon();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixmap(16, 16).toImage().pixelColor(8, 8), QColor(200, 30, 30));
    WinDestroyWindow(frame);
}

} // namespace
