// SPDX-License-Identifier: GPL-2.0-or-later
// The in-process job tests with real sessions of the stand-in tool
// (fake_tool.cpp): the test's own directory, the log the tool writes a line
// a run into, its exit code, and holding its runs until the test lets them
// end.
#pragma once

#include "app/shell.h"
#include "support/scratch.h"

#include <filesystem>
#include <string>
#include <vector>

class StandInTest : public ShellTest {
protected:
    // Every tool is the stand-in, TeX runs plain TeX; runs log into the
    // directory, end with 0 and are not held.
    void SetUp() override;
    // Lets held runs end.
    void TearDown() override;

    // The stand-in tool's file.
    static std::filesystem::path tool();
    // Later runs end with the code.
    static void setExit(int code);
    // Later runs wait until release() is called.
    void holdTools();
    void release();
    // The runs so far, each its working directory and arguments.
    std::vector<std::vector<std::string>> runs() const;

    support::ScratchDir dir_ { "varek-jobs" };
    std::filesystem::path log_ = dir_ / "tool.log";
    std::filesystem::path released_;
};
