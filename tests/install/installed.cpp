// SPDX-License-Identifier: GPL-2.0-or-later
#include "install/installed.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace installed {

// These helpers run an installed program as a user would, from its desktop entry to a finished TeX
// run. shell() runs a command and collects its output and exit status, and execLine() turns the
// entry into arguments. runTexFromDesktopEntry() sets up a profile, starts the program on a small
// document and follows the session through trace events. Its skips and fatal assertions end only
// that function, so a caller continues after it.
Ran shell(const std::string& command)
{
    // The status stays -1 if the pipe cannot be opened, and is also -1 if the command did not exit
    // normally.
    Ran ran { -1, {} };
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return ran;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        ran.output.append(buffer.data(), n);
    int status = pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

namespace {

// The Exec line's words with the file in place of %f; our entries quote nothing.
std::vector<std::string> execLine(const fs::path& entry, const fs::path& file)
{
    std::ifstream in(entry);
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Exec=", 0) == 0) {
            std::istringstream split(line.substr(5));
            // Words are split before %f is replaced, so "my paper.tex" stays one argument despite
            // its space.
            for (std::string word; split >> word;)
                words.push_back(word == "%f" ? file.string() : word);
            break;
        }
    return words;
}

} // namespace

void runTexFromDesktopEntry(const fs::path& entry, const fs::path& bindir, const fs::path& documents)
{
    if (!fs::exists("/usr/bin/pdftex"))
        GTEST_SKIP() << "TeX Live is not installed; scripts/install-deps installs it";
    fs::path file = documents / "my paper.tex";
    std::ofstream(file) << "\\documentclass{article}\n\\begin{document}\nA paper.\n\\end{document}\n";
    std::vector<std::string> exec = execLine(entry, file);
    ASSERT_GE(exec.size(), 2u) << "no Exec line with %f in " << entry;
    // Joining bindir with an absolute path would discard bindir, and the test would then run some
    // other copy of the program.
    ASSERT_EQ(exec[0].find('/'), std::string::npos) << "the Exec line names its program by a path";
    setenv("VAREK_INSTALLED_PROGRAM", (bindir / exec[0]).c_str(), 1);
    // The user's first step after installing.
    fs::path profile = file.parent_path() / "os2.ini";
    // The single quotes keep paths with spaces whole when the shell splits the command.
    Ran setup = shell("USER_INI='" + profile.string() + "' '" + (bindir / "varek-setup-texlive").string() + "'");
    ASSERT_EQ(setup.status, 0) << setup.output;

    support::Desktop desktop(support::Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    // The first word names the program, so only the words after it are passed as arguments.
    e2e::Varek varek(desktop, { exec.begin() + 1, exec.end() }, { { "USER_INI", profile.string() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    varek.key(window, "ctrl+t");
    QString path = QString::fromStdString(file.string());
    bool started = varek.waitForEvent([&](const support::TraceEvent& e) {
        if (!e.has({ { "ch", "session" }, { "op", "start" } }))
            return false;
        // The path may be just part of a longer argument, so each one is searched for it.
        for (const QJsonValue& arg : e.fields["args"].toArray())
            if (arg.toString().contains(path))
                return true;
        return false;
    });
    EXPECT_TRUE(started) << "TeX did not start on the file:\n" << varek.traceText();
    EXPECT_TRUE(varek.waitForTrace({ { "ch", "session" }, { "op", "end" }, { "result", 0 } }, 60s)) << "TeX failed";
    // The result is expected beside the source, as "my paper.dvi".
    fs::path dvi = file;
    dvi.replace_extension(".dvi");
    EXPECT_TRUE(fs::is_regular_file(dvi)) << "no " << dvi;
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

} // namespace installed
