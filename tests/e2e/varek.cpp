// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/varek.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace e2e {

// Runs the real program on a given desktop inside a scratch directory and drives it from outside:
// xdotool finds its windows and sends it keys, and the trace file tells what it did. The
// constructor makes the directories and the environment before it starts the process, which is
// given their paths. The waiting methods poll with support::waitUntil, asking xdotool or reading
// the trace afresh on each try. The window id from waitForWindow is what key and answerBox then
// work with.
Varek::Varek(const support::Desktop& desktop, const std::vector<std::string>& args,
    std::initializer_list<std::pair<std::string, std::string>> env)
    : desktop_(desktop)
{
    home_ = root_ / "home";
    traceFile_ = root_ / "trace.jsonl";
    for (const char* dir : { "home", "home/.config", "home/.local/share", "home/.cache", "runtime", "tmp" })
        std::filesystem::create_directories(root_ / dir);
    // The XDG base directory rules want the runtime directory open to its owner alone.
    std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);

    std::vector<std::string> vars = desktop.environment();
    std::vector<std::string> defaults = {
        "HOME=" + home_.string(),
        "XDG_CONFIG_HOME=" + (home_ / ".config").string(),
        "XDG_DATA_HOME=" + (home_ / ".local/share").string(),
        "XDG_CACHE_HOME=" + (home_ / ".cache").string(),
        "XDG_RUNTIME_DIR=" + (root_ / "runtime").string(),
        // A program the test leaves running, or that dies with the display,
        // leaves its temporary files where the test removes them.
        "TMPDIR=" + (root_ / "tmp").string(),
        "OS2_DEBUG=all",
        "OS2_DEBUG_FILE=" + traceFile_.string(),
        "QT_QPA_PLATFORM=xcb",
    };
    // The caller's settings replace the defaults of the same names.
    for (const std::string& setting : defaults) {
        // "HOME=/x" yields "HOME"; if the caller passes that name, the default is left out and
        // only the caller's pair is added below.
        std::string name = setting.substr(0, setting.find('='));
        bool replaced = false;
        for (const auto& e : env)
            replaced = replaced || e.first == name;
        if (!replaced)
            vars.push_back(setting);
    }
    for (const auto& [name, value] : env)
        vars.push_back(name + "=" + value);
    std::vector<std::string> argv = { VAREK_BINARY };
    argv.insert(argv.end(), args.begin(), args.end());
    process_ = support::Process(argv, vars);
}

Varek::~Varek()
{
    process_.stop();
}

unsigned long Varek::waitForWindow(std::chrono::milliseconds timeout)
{
    unsigned long window = 0;
    support::waitUntil(
        [&] {
            std::string out = desktop_.run({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid()) });
            // xdotool prints one id a line and stoul stops at the first newline, so
            // "41943043\n41943050\n" gives 41943043.
            if (!out.empty())
                window = std::stoul(out);
            // An early end of the program stops the wait too. The optional is tested for holding a
            // value, so exit status 0 counts as an end.
            return window != 0 || waitForExit(0ms);
        },
        timeout);
    if (window == 0)
        ADD_FAILURE() << "varek showed no window";
    return window;
}

void Varek::key(unsigned long window, const std::string& keys)
{
    std::string id = std::to_string(window);
    // windowactivate needs a window manager to carry it out; without one the focus is set
    // directly. Either way --sync holds back the keys until the window has changed state.
    if (desktop_.hasWindowManager())
        desktop_.run({ "xdotool", "windowactivate", "--sync", id });
    else
        desktop_.run({ "xdotool", "windowfocus", "--sync", id });
    desktop_.run({ "xdotool", "key", "--clearmodifiers", keys });
}

void Varek::answerBox(unsigned long main, std::initializer_list<std::string> keys)
{
    unsigned long box = 0;
    support::waitUntil([&] {
        std::istringstream out(desktop_.run({ "xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid()) }));
        // The last id that is not the main window wins; empty output leaves box at 0 and the
        // polling goes on.
        for (unsigned long w; out >> w;)
            if (w != main)
                box = w;
        return box != 0;
    });
    if (box == 0) {
        ADD_FAILURE() << "no message box";
        return;
    }
    for (const std::string& k : keys)
        key(box, k);
}

std::vector<support::TraceEvent> Varek::trace() const
{
    return support::readTrace(traceFile_);
}

std::string Varek::traceText() const
{
    std::string lines;
    for (const support::TraceEvent& event : trace())
        lines += event.line() + "\n";
    return lines;
}

bool Varek::waitForTrace(support::Fields wanted, std::chrono::milliseconds timeout) const
{
    // The whole trace counts, so an event written before this call satisfies it at once.
    return support::waitUntil([&] { return support::count(trace(), wanted) > 0; }, timeout);
}

bool Varek::waitForEvent(const support::EventTest& test, std::chrono::milliseconds timeout) const
{
    return support::waitUntil([&] { return support::any(trace(), test); }, timeout);
}

} // namespace e2e
