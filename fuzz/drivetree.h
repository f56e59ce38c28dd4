// SPDX-License-Identifier: GPL-2.0-or-later
// A drive tree for the fuzz targets, made once per process in /tmp and
// removed at exit:
//
//   C: -> <tmp>/c   Docs (Paper.TEX, Müller.tex, Sub), TEX, and directories
//                   whose names make current directories of 60 to 80
//                   characters, around the limits of a resolved name
//   D: -> <tmp>/d   Work
//   E: -> <tmp>/missing (a drive that is not ready)
#pragma once

#include "base/processwide.h"
#include "dos/drives.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class FuzzDriveTree {
public:
    static FuzzDriveTree& instance()
    {
        static FuzzDriveTree tree;
        return tree;
    }

    // The drive paths (CP850) of the tree's directories, for a run to start
    // in.
    const std::vector<std::string>& directories() const { return directories_; }
    const std::string& root() const { return root_; }

    ~FuzzDriveTree()
    {
        if (chdir("/") == 0)
            std::filesystem::remove_all(root_);
    }

private:
    FuzzDriveTree()
    {
        char pattern[] = "/tmp/varek-fuzz-drives-XXXXXX";
        root_ = std::filesystem::canonical(mkdtemp(pattern)).string();
        directories_ = { "C:\\", "C:\\Docs", "C:\\Docs\\Sub", "C:\\TEX", "D:\\", "D:\\Work" };
        for (const char* dir : { "c/Docs/Sub", "c/TEX", "d/Work" })
            std::filesystem::create_directories(root_ + "/" + dir);
        for (const char* file : { "c/Docs/Paper.TEX", "c/Docs/M\xC3\xBCller.tex", "c/TEX/A.TEX" })
            std::ofstream(root_ + "/" + file) << "x";
        // Directories "\L...L" of every length from 60 to 80.
        for (size_t cch = 59; cch <= 79; ++cch) {
            std::string name(cch, 'L');
            std::filesystem::create_directories(root_ + "/c/" + name);
            std::ofstream(root_ + "/c/" + name + "/A.TEX") << "x";
            directories_.push_back("C:\\" + name);
        }
        std::string drives = "C=" + root_ + "/c,D=" + root_ + "/d,E=" + root_ + "/missing";
        setenv("OS2_DRIVES", drives.c_str(), 1);
        if (chdir((root_ + "/c/Docs").c_str()) != 0)
            std::abort();
        os2::processWide<os2::dos::Drives>().reconfigure();
    }

    std::string root_;
    std::vector<std::string> directories_;
};
