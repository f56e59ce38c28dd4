// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobs/standin.h"

#include "drivepath.h"
#include "resources/ids.h"
#include "settings/settings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

// The base class goes first, as the controls set below belong to its client window. Derived
// fixtures call this before they put in their own programs and templates.
void StandInTest::SetUp()
{
    ShellTest::SetUp();
    setenv("VAREK_TOOL_LOG", log_.c_str(), 1);
    // A hold left by an earlier test would make this test's runs wait too.
    unsetenv("VAREK_TOOL_WAIT");
    setExit(0);

    // Every tool is the stand-in, TeX runs plain TeX, and no job shows a run.
    std::string program = drivePath(tool());
    ProgramSettings& ps = programSettings;
    for (PSZ path : { ps.texProgram, ps.bigTexProgram, ps.previewerProgram, ps.printerProgram, ps.morvilProgram,
             ps.sabrelProgram, editorList.current })
        std::snprintf(path, CCHTEXT, "%s", program.c_str());
    // snprintf turns %%1 into %1, so the stored template is "&plain %1.TEX".
    std::snprintf(ps.texArgs, CCHTEXT, "&plain %%1.TEX");
    optionSettings = OptionSettings { 0, 1, 0, 0, 0 };
    WinSendDlgItemMsg(client(), IDB_FORMATTEX, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    // "-" marks a job that is not running; tests wait for it as a job's end.
    for (USHORT id : { IDT_EDIT, IDT_TEX, IDT_PREVIEW, IDT_PRINT })
        WinSetDlgItemText(client(), id, "-");
}

// Held runs are let go but not awaited; a fixture that needs their end waits after this call.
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
    // The path is empty unless holdTools() was called, and then there is nothing to let go.
    if (!released_.empty())
        std::ofstream(released_) << "go\n";
}

std::vector<std::vector<std::string>> StandInTest::runs() const
{
    std::vector<std::vector<std::string>> lines;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> fields;
        // "/work\t&plain\tA.TEX" gives three fields, the working directory first.
        std::stringstream s(line);
        for (std::string field; std::getline(s, field, '\t');)
            fields.push_back(field);
        lines.push_back(fields);
    }
    return lines;
}
