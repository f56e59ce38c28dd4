// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobs/standin.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void StandInTest::SetUp()
{
    ShellTest::SetUp();
    setenv("VAREK_TOOL_LOG", log_.c_str(), 1);
    unsetenv("VAREK_TOOL_WAIT");
    setExit(0);
}

void StandInTest::TearDown()
{
    release();
}

fs::path StandInTest::tool()
{
    return fs::canonical("/proc/self/exe").parent_path() / "fake_tool";
}

void StandInTest::setExit(int code)
{
    setenv("VAREK_TOOL_EXIT", std::to_string(code).c_str(), 1);
}

void StandInTest::holdTools()
{
    released_ = dir_ / "released";
    setenv("VAREK_TOOL_WAIT", released_.c_str(), 1);
}

void StandInTest::release()
{
    if (!released_.empty())
        std::ofstream(released_) << "go\n";
}

std::vector<std::vector<std::string>> StandInTest::runs() const
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}
