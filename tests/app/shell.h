// SPDX-License-Identifier: GPL-2.0-or-later
// In-process tests of the shell: the real main window, created as start-up
// creates it, on Qt's offscreen platform, with the OS2_DEBUG trace in a file.
#pragma once

#include "core/globals.h"
#include "support/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QWidget;

// A session id that marks a job as running in a test that starts none.
constexpr ULONG kNoSuchSession = 0xFFFF;

class ShellTest : public ::testing::Test {
public:
    // One main window for all tests of a suite, as main creates it; the
    // deferred initialisation has run when the first test starts.
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    // Each test starts with no job running and an empty trace.
    void SetUp() override;

    static HWND client() { return WinWindowFromID(hwndFrame, FID_CLIENT); }
    static QWidget* frameWidget();

    // The trace events of one channel ("msgbox", "alarm", ...) since SetUp.
    static std::vector<support::TraceEvent> trace(const std::string& channel);

    // Answers the next message box: with Enter (its default button) or by
    // pressing the button with the given text.
    enum class Answer { enter, yes, no };
    static void answerNextBox(Answer answer);

    // Handles the queued messages; true when WM_QUIT was among them. Not for
    // messages that open a modal loop, which would take the sentinel it uses.
    static bool quitPosted();

    // Dispatches messages until done() holds; false after the watchdog.
    static bool waitUntil(const std::function<bool()>& done, std::chrono::seconds watchdog = std::chrono::seconds(30));

    // Takes the next message off the queue and dispatches it; returns it.
    static QMSG dispatchNext();

    // How many messages of the kind the waits above dispatched since SetUp.
    static size_t dispatched(ULONG msg);

private:
    static std::string traceFile_;
    static HMQ hmq_;
};
