// SPDX-License-Identifier: GPL-2.0-or-later
// Expected message sequences: a table of the messages a window procedure
// should see, in order, each with flags that say which parameters count and
// whether it may be missing, compared with what the procedure recorded. A
// difference names the first entry that does not match and lists the whole
// recording:
//
//   const support::Expected expected[] = {
//       { dialog, WM_INITDLG, support::mp1, entryField },
//       { dialog, WM_CONTROL, support::mp1 | support::optional, MAKEULONG(ID_ENTRY, EN_SETFOCUS) },
//   };
//   EXPECT_TRUE(support::matchesSequence(recorded, expected));
#pragma once

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <span>

namespace support {

// One message as a window procedure saw it.
struct Message {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    bool operator==(const Message&) const = default;
};

// Of an expected message: the parameters compared (the window and the
// message always are), and whether it may be left out.
enum SequenceFlags : unsigned {
    mp1 = 1,
    mp2 = 2,
    optional = 4,
};

struct Expected {
    HWND hwnd;
    ULONG msg;
    unsigned flags = 0;
    ULONG mp1 = 0;
    ULONG mp2 = 0;
};

// Whether recorded is expected: every entry that is not optional matched in
// turn, and nothing recorded beyond them.
::testing::AssertionResult matchesSequence(std::span<const Message> recorded, std::span<const Expected> expected);

} // namespace support
