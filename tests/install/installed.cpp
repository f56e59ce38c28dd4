#include "install/installed.h"

#include "settings/profile.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;

namespace installed {

Ran shell(const std::string& command)
{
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
            for (std::string word; split >> word;)
                words.push_back(word == "%f" ? file.string() : word);
            break;
        }
    return words;
}

// The profile of a TeX Live user who runs plain TeX.
void writeTexSettings(const fs::path& profile)
{
    setenv("USER_INI", profile.c_str(), 1);
    ProgramSettings programs {};
    snprintf(programs.texProgram, sizeof programs.texProgram, "%s", "C:\\USR\\BIN\\PDFTEX");
    snprintf(programs.texArgs, sizeof programs.texArgs, "%s", "&etex %1.TEX");
    OptionSettings options = { 0, 1, 0, 0, 0 };
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_PROGRAMS, &programs, sizeof programs));
    ASSERT_TRUE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", PRF_KEY_OPTIONS, &options, sizeof options));
}

} // namespace

void runTexFromDesktopEntry(const fs::path& entry, const fs::path& bindir, const fs::path& file)
{
    std::vector<std::string> exec = execLine(entry, file);
    ASSERT_GE(exec.size(), 2u) << "no Exec line with %f in " << entry;
    ASSERT_EQ(exec[0].find('/'), std::string::npos) << "the Exec line names its program by a path";
    setenv("VAREK_INSTALLED_PROGRAM", (bindir / exec[0]).c_str(), 1);
    fs::path profile = file.parent_path() / "os2.ini";
    ASSERT_NO_FATAL_FAILURE(writeTexSettings(profile));

    e2e::Desktop desktop(e2e::Desktop::WindowManager::openbox);
    ASSERT_FALSE(desktop.display().empty());
    e2e::Varek varek(desktop, { exec.begin() + 1, exec.end() }, { { "USER_INI", profile.string() } });
    unsigned long window = varek.waitForWindow();
    ASSERT_NE(window, 0u);
    varek.key(window, "ctrl+t");
    if (!varek.waitForTrace({ "\"ch\":\"session\"", "\"op\":\"start\"", "\"program\":\"/usr/bin/pdftex\"",
            "\"args\":[\"&etex\",\"" + file.string() + "\"]" })) {
        std::string lines;
        for (const std::string& line : varek.trace())
            lines += line + "\n";
        ADD_FAILURE() << "TeX did not start on the file:\n" << lines;
    }
    EXPECT_TRUE(varek.waitForTrace({ "\"ch\":\"session\"", "\"op\":\"end\"", "\"result\":0}" })) << "TeX failed";
    fs::path dvi = file;
    dvi.replace_extension(".dvi");
    EXPECT_TRUE(fs::is_regular_file(dvi)) << "no " << dvi;
    varek.key(window, "F3");
    EXPECT_EQ(varek.waitForExit(), 0);
}

} // namespace installed
