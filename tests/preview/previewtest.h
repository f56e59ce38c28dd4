// SPDX-License-Identifier: GPL-2.0-or-later
// In-process tests of the previewer coupling: the main window made from its
// template with the shell's menu, on Qt's offscreen platform; a recording
// client procedure in place of the main window's; the trace in a file.
#pragma once

#include "support/trace.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace previewtest {

// A session id that marks the previewer as running where none was started.
constexpr ULONG kNoSuchSession = 0xFFFF;

struct Posted {
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
};

// What reached the main client since the test began.
std::vector<Posted>& posted();

// Drive C: is a temporary directory of the test program's own.
std::string driveC();

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override;

    static HWND client() { return WinWindowFromID(hwndFrame(), FID_CLIENT); }
    static HWND hwndFrame();

    // MIA_CHECKED and MIA_DISABLED of a menu item.
    static USHORT itemAttr(USHORT id);
    // Puts a menu item's two attributes as given.
    static void setItemAttr(USHORT id, bool checked, bool disabled);

    // Handles what is queued, then stops.
    static void drain();
    // The trace events of one channel since SetUp.
    static std::vector<support::TraceEvent> trace(const std::string& channel);
};

} // namespace previewtest
