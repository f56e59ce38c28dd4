// SPDX-License-Identifier: GPL-2.0-or-later
// End-to-end test support: the real varek on a display of its own.
//
//   Desktop desktop(Desktop::WindowManager::openbox);  // support/desktop.h
//   Varek varek(desktop, {"paper.tex"});                 // temporary HOME and XDG dirs, OS2_DEBUG=all
//   unsigned long window = varek.waitForWindow();        // its visible top-level (by _NET_WM_PID)
//   varek.key(window, "F3");                             // keys as xdotool names them
//   EXPECT_EQ(varek.waitForExit(), 0);
//   varek.trace();                                       // the OS2_DEBUG events so far
//
// Every process is ended and every directory removed by the destructors.
// Waits take seconds-long watchdogs and fail the test when they run out.
#pragma once

#include "support/desktop.h"
#include "support/scratch.h"
#include "support/trace.h"

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;

class Varek {
public:
    Varek(const support::Desktop& desktop, const std::vector<std::string>& args = {},
        std::initializer_list<std::pair<std::string, std::string>> env = {});
    ~Varek();

    const std::filesystem::path& home() const { return home_; }
    pid_t pid() const { return process_.pid(); }

    unsigned long waitForWindow(std::chrono::milliseconds timeout = 20s);
    void key(unsigned long window, const std::string& keys);
    // Answers the shell's message box or dialog, its window beside the main
    // one, with the keys.
    void answerBox(unsigned long main, std::initializer_list<std::string> keys = { "Return" });
    std::optional<int> waitForExit(std::chrono::milliseconds timeout = 20s) { return process_.waitForExit(timeout); }

    const std::filesystem::path& traceFile() const { return traceFile_; }
    std::vector<support::TraceEvent> trace() const;
    // The trace whole, a line an event, for failure messages.
    std::string traceText() const;
    // Waits for an event with every one of the fields.
    bool waitForTrace(support::Fields wanted, std::chrono::milliseconds timeout = 20s) const;
    // Waits for an event that passes the test.
    bool waitForEvent(const support::EventTest& test, std::chrono::milliseconds timeout = 20s) const;

private:
    const support::Desktop& desktop_;
    support::ScratchDir root_ { "varek-e2e" };
    std::filesystem::path home_;
    std::filesystem::path traceFile_;
    support::Process process_;
};

} // namespace e2e
