// SPDX-License-Identifier: GPL-2.0-or-later
// The templates of the settings and selection dialogs: well formed, every
// control inside its dialog, no two controls a user works with on top of
// each other, and the frame styles every dialog shares.
#include <gtest/gtest.h>

#include <os2/os2.h>

#include <cstring>
#include <string>

#include "resources/ids.h"

namespace {

// Checks the dialog templates in ExeResources as plain data, without opening a window. For each
// row of kDialogs, findDialog looks the template up by id, giving null if there is none, and the
// test then reads item 0 as the frame and the remaining items as its controls. Only dialogs listed
// in kDialogs are checked, so a new dialog needs a row there.
const DLGTEMPLATEDEF* findDialog(USHORT id)
{
    for (USHORT i = 0; i < ExeResources.cDialogs; ++i)
        if (ExeResources.pDialogs[i].id == id)
            return &ExeResources.pDialogs[i];
    return nullptr;
}

bool isClass(const DLGTITEM& item, PCSZ pszClass)
{
    // Compares the names as text, so the WC_ constants have to be real strings here, not numeric
    // class atoms.
    return std::strcmp(item.pszClass, pszClass) == 0;
}

// Group boxes and frame lines surround other controls; plain texts may
// touch the control they label.
bool isInteractive(const DLGTITEM& item)
{
    return !isClass(item, WC_STATIC);
}

bool overlap(const DLGTITEM& a, const DLGTITEM& b)
{
    // Strict comparisons let controls share an edge: one at x 10 with width 20 ends at 30, and a
    // neighbour starting at 30 does not overlap it.
    return a.x < b.x + b.cx && b.x < a.x + a.cx && a.y < b.y + b.cy && b.y < a.y + a.cy;
}

struct Expected {
    USHORT id;
    const char* title;
    ULONG flCreateFlags;
};

// The about dialog has an empty title because its caption is set at run time; it is also the one
// dialog here without a system menu.
const Expected kDialogs[] = {
    { IDD_ABOUT, "", FCF_TITLEBAR },
    { IDD_FILE, "Choose file", FCF_TITLEBAR | FCF_SYSMENU },
    { IDD_EDITOR, "Choose editor", FCF_TITLEBAR | FCF_SYSMENU },
    { IDD_PROGRAMS, "Program-filenames", FCF_TITLEBAR | FCF_SYSMENU },
    { IDD_ARGUMENTS, "Specify arguments for programs", FCF_TITLEBAR | FCF_SYSMENU },
    { IDD_PRINTER, "Choose printer", FCF_TITLEBAR | FCF_SYSMENU },
    { IDD_TEXOPTIONS, "TeX - Options", FCF_TITLEBAR | FCF_SYSMENU },
};

} // namespace

TEST(DialogTemplates, AreWellFormedAndTidy)
{
    for (const Expected& expected : kDialogs) {
        SCOPED_TRACE(expected.id);
        const DLGTEMPLATEDEF* dialog = findDialog(expected.id);
        // The frame is read through this pointer next, so a missing template ends the whole test,
        // including the dialogs after it.
        ASSERT_NE(dialog, nullptr);
        const DLGTITEM& frame = dialog->pItems[0];
        EXPECT_TRUE(isClass(frame, WC_FRAME));
        // cItems counts the frame as well as its controls: a dialog with five controls has
        // cChildren 5 and cItems 6.
        EXPECT_EQ(frame.cChildren + 1, dialog->cItems);
        EXPECT_EQ(frame.id, expected.id);
        EXPECT_STREQ(frame.pszText, expected.title);
        // The whole style is compared, so an additional bit fails the test just as a missing one
        // does.
        EXPECT_EQ(frame.flStyle, FS_DLGBORDER | FS_NOBYTEALIGN | WS_CLIPSIBLINGS | WS_SAVEBITS | WS_VISIBLE);
        EXPECT_EQ(frame.flCreateFlags, expected.flCreateFlags);

        bool hasDefault = false;
        for (USHORT i = 1; i < dialog->cItems; ++i) {
            const DLGTITEM& item = dialog->pItems[i];
            SCOPED_TRACE(item.id);
            EXPECT_EQ(item.cChildren, 0);
            EXPECT_TRUE(item.flStyle & WS_VISIBLE);
            EXPECT_GE(item.x, 0);
            EXPECT_GE(item.y, 0);
            // A control may reach the frame's edge exactly: x 90 with width 10 fits a frame of
            // width 100.
            EXPECT_LE(item.x + item.cx, frame.cx);
            EXPECT_LE(item.y + item.cy, frame.cy);
            if (isClass(item, WC_STATIC)) {
                EXPECT_TRUE(item.flStyle & WS_GROUP);
            }
            if (isClass(item, WC_BUTTON) && (item.flStyle & BS_DEFAULT)) {
                EXPECT_FALSE(hasDefault) << "a second default button";
                hasDefault = true;
            }
            // Starting at i + 1 compares each pair once and never an item with itself.
            for (USHORT j = i + 1; j < dialog->cItems; ++j) {
                const DLGTITEM& other = dialog->pItems[j];
                if (isInteractive(item) && isInteractive(other)) {
                    EXPECT_FALSE(overlap(item, other)) << item.id << " overlaps " << other.id;
                }
            }
        }
        EXPECT_TRUE(hasDefault);
    }
}
