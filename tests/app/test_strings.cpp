// SPDX-License-Identifier: GPL-2.0-or-later
// The string table as the shell loads it, into the buffers it uses.
#include "app/shell.h"
#include "resources/ids.h"

#include <cstring>
#include <string>

namespace {

// Loads strings through WinLoadString with the sizes the shell uses, and checks both the returned
// length and the text. A second test asks for ids next to the table's ranges, which must load
// nothing.
class Strings : public ShellTest { };

} // namespace

TEST_F(Strings, LoadIntoTheShellsBuffers)
{
    struct Case {
        ULONG id;
        LONG cb;
        const char* text;
    };
    // The size is what the call is told, while the array below has CCHMESSAGE bytes for each row.
    // The class name goes with its small size of 10.
    const Case cases[] = {
        { IDS_CLASSNAME, 10, "VAREK" },
        { IDS_DEFMORVILARGS, CCHTEXT, "" },
        { IDS_DEFSABRELARGS, CCHTEXT, "" },
        { IDS_NODRIVE, CCHTEXT, "\r         Filename must include drive! \r" },
        { IDS_ACTIVESESSIONS, CCHMESSAGE,
            "         There are still active sessions!\r\r         Do you want to terminate Varek? \r " },
        { IDS_TEXINTERNALERROR, CCHMESSAGE, "TeX-process:\rAn internal TeX-error occured or TeX ran out of space." },
        { IDS_TITLE, CCHMESSAGE, "Varek:  " },
        { IDS_DEFEDITOR, CCHTEXT, "C:\\OS2\\E.EXE" },
    };
    for (const Case& c : cases) {
        CHAR sz[CCHMESSAGE];
        // The result is the length without the NUL, so an empty string gives 0 just as a missing
        // one does; the comparison of the text confirms the former.
        EXPECT_EQ(WinLoadString(hab, NULLHANDLE, c.id, c.cb, sz), LONG(std::strlen(c.text))) << c.id;
        EXPECT_STREQ(sz, c.text) << c.id;
    }
}

TEST_F(Strings, IdsOutsideTheTableLoadNothing)
{
    // These ids sit right beside used ones: 302 and 304 around 303, 309 and 318 around 310 to 317,
    // 349 and 357 around 350 to 356, 369 and 401 around 370 to 400.
    for (ULONG id : { 302u, 304u, 309u, 318u, 349u, 357u, 369u, 401u }) {
        CHAR sz[CCHTEXT] = "unchanged";
        EXPECT_EQ(WinLoadString(hab, NULLHANDLE, id, sizeof sz, sz), 0) << id;
    }
}
