// SPDX-License-Identifier: GPL-2.0-or-later
// What the tests with Debian's TeX Live share: the settings of the README's
// quick start, and a directory of documents the test runs in.
#pragma once

#include "e2e/varek.h"
#include "support/scratch.h"
#include "support/wait.h"

#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace e2e {

inline bool installed(const char* command)
{
    return std::system((std::string(command) + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The file, made or emptied, holding the bytes.
inline void write(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The settings of the README's quick start, as Save settings stores them.
inline ProgramSettings texLivePrograms()
{
    ProgramSettings p {};
    auto set = [](CHAR(&field)[CCHTEXT], const char* text) { std::snprintf(field, sizeof field, "%s", text); };
    set(p.texProgram, "C:\\USR\\BIN\\PDFTEX");
    set(p.bigTexProgram, "C:\\USR\\BIN\\PDFTEX");
    set(p.previewerProgram, "C:\\USR\\BIN\\XDVI-XAW");
    set(p.printerProgram, "C:\\USR\\BIN\\DVIPS");
    set(p.sabrelProgram, "C:\\USR\\BIN\\TRUE");
    set(p.morvilProgram, "C:\\USR\\BIN\\TRUE");
    set(p.texArgs, "&etex %1.TEX");
    set(p.latexArgs, "&latex %1.TEX");
    set(p.bigTexArgs, "&etex %1.TEX");
    set(p.bigLatexArgs, "&latex %1.TEX");
    set(p.previewerArgs, "%1.DVI");
    set(p.printer1Args, "-o !lpr %1.DVI");
    set(p.printer2Args, "-o %1.PS %1.DVI");
    set(p.printer1Name, "lpr");
    set(p.printer2Name, "PostScript file");
    return p;
}

// The process whose arguments include the given one, or 0.
inline pid_t processWith(const std::string& argument)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        pid_t pid = std::atoi(entry.path().filename().c_str());
        if (pid <= 0)
            continue;
        std::istringstream args(contents(entry.path() / "cmdline"));
        for (std::string arg; std::getline(args, arg, '\0');)
            if (arg == argument)
                return pid;
    }
    return 0;
}

// The starts of the program in the trace, in order.
inline std::vector<support::TraceEvent> starts(const Varek& varek, const std::string& program)
{
    return support::having(
        varek.trace(), { { "ch", "session" }, { "op", "start" }, { "program", QString::fromStdString(program) } });
}

// The session's end with that result.
inline bool waitForEnd(const Varek& varek, long long id, int result, std::chrono::milliseconds timeout = 20s)
{
    return varek.waitForTrace({ { "ch", "session" }, { "op", "end" }, { "id", id }, { "result", result } }, timeout);
}

// A directory of documents of the test's own, short-named as the file
// chooser's names are, that the test runs in; skipped where TeX Live lacks
// a part the test needs.
class TexLiveTest : public ::testing::Test {
protected:
    void prepare(std::initializer_list<const char*> required)
    {
        for (const char* missing : required)
            if (!installed(missing))
                GTEST_SKIP() << "TeX Live is not installed (" << missing
                             << " failed); scripts/install-deps installs it";
        scratch_.emplace("vtex");
        root_ = scratch_->path();
        std::filesystem::create_directories(documents());
        start_ = std::filesystem::current_path();
        std::filesystem::current_path(documents());
    }
    void TearDown() override
    {
        if (!scratch_)
            return;
        std::filesystem::current_path(start_);
        scratch_.reset();
    }

    std::filesystem::path documents() const { return root_ / "d"; }

    std::optional<support::ScratchDir> scratch_;
    std::filesystem::path root_;
    std::filesystem::path start_;
};

} // namespace e2e
