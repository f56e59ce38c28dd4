// SPDX-License-Identifier: GPL-2.0-or-later
// A temporary directory tree mapped to drives, for tests of the drive
// services and of what is built on them.
//
//   C: -> <tmp>/c   Docs (Paper.TEX, .hidden, ReadOnly.txt, Müller.tex, euro€.tex, Sub, €dir), TEX
//   D: -> <tmp>/d   Work
//   E: -> <tmp>/missing (a drive that is not ready)
//
// The process starts in C:\Docs.
#pragma once

#include "base/processwide.h"
#include "dos/drives.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

class DriveTree {
public:
    DriveTree()
    {
        for (const char* dir : { "c/Docs/Sub",
                 "c/Docs/\xE2\x82\xAC"
                 "dir",
                 "c/TEX", "d/Work" })
            std::filesystem::create_directories(path(dir));
        for (const char* file : { "c/Docs/Paper.TEX", "c/Docs/.hidden", "c/Docs/ReadOnly.txt",
                 "c/Docs/M\xC3\xBCller.tex", "c/Docs/euro\xE2\x82\xAC.tex" })
            std::ofstream(path(file)) << "hello";
        chmod(path("c/Docs/ReadOnly.txt").c_str(), 0444);
        mapDrives("C=" + path("c") + ",D=" + path("d") + ",E=" + path("missing"), "c/Docs");
    }

    ~DriveTree()
    {
        if (chdir("/") != 0)
            ADD_FAILURE() << "cannot leave the tree";
        // The drives the process had before, for the tests that follow in it.
        if (drivesBefore_)
            setenv("OS2_DRIVES", drivesBefore_->c_str(), 1);
        else
            unsetenv("OS2_DRIVES");
        os2::processWide<os2::dos::Drives>().reconfigure();
    }

    DriveTree(const DriveTree&) = delete;
    DriveTree& operator=(const DriveTree&) = delete;

    // Maps the drives anew and starts in `start` (below the tree).
    void mapDrives(const std::string& drives, const std::string& start)
    {
        setenv("OS2_DRIVES", drives.c_str(), 1);
        if (chdir(path(start).c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << start;
        os2::processWide<os2::dos::Drives>().reconfigure();
    }

    // The Linux path of `relative` below the tree.
    std::string path(const std::string& relative = "") const
    {
        return relative.empty() ? root_ : root_ + "/" + relative;
    }

    static std::string workingDirectory()
    {
        char buf[4096];
        return getcwd(buf, sizeof buf) ? buf : "";
    }

private:
    std::optional<std::string> drivesBefore_ = [] {
        const char* drives = std::getenv("OS2_DRIVES");
        return drives ? std::optional<std::string>(drives) : std::nullopt;
    }();
    support::ScratchDir scratch_ { "varek-drives" };
    std::string root_ = scratch_.path().string();
};
