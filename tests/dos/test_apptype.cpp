// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/processwide.h"
#include "dos/drivepath.h"
#include "dos/drives.h"
#include "support/scratch.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class AppType : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("OS2_DRIVES", "C=/", 1);
        os2::processWide<os2::dos::Drives>().reconfigure();
    }

    // A file of the given contents; its drive path.
    std::string file(const std::string& name, const std::string& contents)
    {
        std::ofstream(dir_ + "/" + name, std::ios::binary) << contents;
        return drivePath(dir_ + "/" + name);
    }

    static std::string drivePath(const std::string& linuxPath)
    {
        os2::Result<std::string> path = os2::dos::toDrivePath(linuxPath);
        EXPECT_EQ(os2::rcOf(path), NO_ERROR) << linuxPath;
        return path ? *path : std::string();
    }

    // The flags start with a value no case expects, so a query that leaves them unwritten fails
    // the comparison.
    static APIRET query(const std::string& drivePath, ULONG* flags)
    {
        *flags = 0xDEAD;
        return DosQueryAppType(drivePath.c_str(), flags);
    }

    support::ScratchDir scratch_ { "varek-apptype" };
    const std::string dir_ = scratch_.path().string();
};

} // namespace

TEST_F(AppType, ProgramsByTheirHeaders)
{
    // The MZ header contains null bytes, so its length of 8 is given; without it the string would
    // end after the third byte.
    struct Case {
        std::string program;
        APIRET rc;
        ULONG flags;
    } cases[] = {
        { drivePath(GUI_PROGRAM), NO_ERROR, FAPPTYP_WINDOWAPI },
        { drivePath(TEXT_PROGRAM), NO_ERROR, FAPPTYP_WINDOWCOMPAT },
        { file("run.sh", "#!/bin/sh\necho hi\n"), NO_ERROR, FAPPTYP_WINDOWCOMPAT },
        { file("GAME.EXE", std::string("MZ\x90\0\x03\0\0\0", 8)), NO_ERROR, FAPPTYP_DOS },
    };
    for (const auto& c : cases) {
        ULONG flags;
        EXPECT_EQ(query(c.program, &flags), c.rc) << c.program;
        EXPECT_EQ(flags, c.flags) << c.program;
    }
}

TEST_F(AppType, SystemPrograms)
{
    // Mousepad links GTK only through a library of its own.
    for (const char* gui : { "/usr/bin/xterm", "/usr/bin/xmessage", "/usr/bin/mousepad" }) {
        if (access(gui, X_OK) != 0)
            continue;
        ULONG flags;
        EXPECT_EQ(query(drivePath(gui), &flags), NO_ERROR) << gui;
        EXPECT_EQ(flags, FAPPTYP_WINDOWAPI) << gui;
    }
    ULONG flags;
    EXPECT_EQ(query("C:\\BIN\\SH", &flags), NO_ERROR); // found without regard to case
    EXPECT_EQ(flags, FAPPTYP_WINDOWCOMPAT);
}

TEST_F(AppType, WhatIsNoProgram)
{
    // Files too short for a signature are refused just as text is. The two missing programs
    // differ: where the directory exists the file is not found, and where it does not the path is
    // not found.
    struct Case {
        std::string name;
        APIRET rc;
    } cases[] = {
        { file("PAPER.TEX", "\\documentclass{article}\n"), ERROR_INVALID_EXE_SIGNATURE },
        { file("EMPTY", ""), ERROR_INVALID_EXE_SIGNATURE },
        { file("CUT",
              "\x7f"
              "ELF\x02"),
            ERROR_INVALID_EXE_SIGNATURE },
        { file("M", "M"), ERROR_INVALID_EXE_SIGNATURE },
        { drivePath(dir_) + "\\MISSING.EXE", ERROR_FILE_NOT_FOUND },
        { drivePath(dir_) + "\\NOWHERE\\TEX.EXE", ERROR_PATH_NOT_FOUND },
        { drivePath(dir_), ERROR_ACCESS_DENIED },
        { "Q:\\TEX.EXE", ERROR_INVALID_DRIVE },
    };
    for (const auto& c : cases) {
        ULONG flags;
        EXPECT_EQ(query(c.name, &flags), c.rc) << c.name;
    }
}

TEST_F(AppType, ObjectFileIsNoProgram)
{
    // An ELF file that is neither a program nor a library: a relocatable object.
    std::string elf(64, '\0');
    elf.replace(0, 4,
        "\x7f"
        "ELF");
    elf[4] = 2; // 64 bits
    elf[5] = 1; // little-endian
    elf[6] = 1; // version
    elf[16] = 1; // ET_REL
    ULONG flags;
    EXPECT_EQ(query(file("x.o", elf), &flags), ERROR_INVALID_EXE_SIGNATURE);
    // Only the low byte of the little-endian type field changes, so the type alone turns the
    // refusal into a success.
    elf[16] = 2; // ET_EXEC, without program headers: a text program
    EXPECT_EQ(query(file("x", elf), &flags), NO_ERROR);
    EXPECT_EQ(flags, FAPPTYP_WINDOWCOMPAT);
}

TEST_F(AppType, ToolkitReachedThroughALibraryOfTheProgram)
{
    namespace fs = std::filesystem;
    auto copy = [](const std::string& from, const std::string& to) {
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to);
    };
    std::string library = fs::path(TOOLKIT_LIBRARY).filename();
    // Beside it, as its $ORIGIN run path says; in another directory, found
    // through LD_LIBRARY_PATH only; not found at all: then the program's
    // type cannot be told and it is a text program, as before.
    copy(TOOLKIT_USER, dir_ + "/beside/user");
    copy(TOOLKIT_LIBRARY, dir_ + "/beside/" + library);
    copy(TOOLKIT_USER, dir_ + "/apart/bin/user");
    copy(TOOLKIT_LIBRARY, dir_ + "/apart/lib/" + library);
    copy(TOOLKIT_USER, dir_ + "/alone/user");

    struct Case {
        std::string program;
        const char* libraryPath;
        ULONG flags;
    } cases[] = {
        { TOOLKIT_USER, nullptr, FAPPTYP_WINDOWAPI },
        { dir_ + "/beside/user", nullptr, FAPPTYP_WINDOWAPI },
        { dir_ + "/apart/bin/user", nullptr, FAPPTYP_WINDOWCOMPAT },
        { dir_ + "/apart/bin/user", "/apart/lib", FAPPTYP_WINDOWAPI },
        { dir_ + "/alone/user", "/apart/nothing", FAPPTYP_WINDOWCOMPAT },
        // Xlib alone, through a library, is no sign of windows of its own.
        { XLIB_USER, nullptr, FAPPTYP_WINDOWCOMPAT },
    };
    const char* saved = std::getenv("LD_LIBRARY_PATH");
    std::string savedPath = saved ? saved : "";
    for (const auto& c : cases) {
        if (c.libraryPath) {
            // The entries relative to the test's directory.
            std::string list;
            std::string_view rest = c.libraryPath;
            while (!rest.empty()) {
                size_t cut = rest.find(':');
                list += (list.empty() ? "" : ":") + dir_ + std::string(rest.substr(0, cut));
                rest = cut == std::string_view::npos ? "" : rest.substr(cut + 1);
            }
            setenv("LD_LIBRARY_PATH", list.c_str(), 1);
        } else {
            unsetenv("LD_LIBRARY_PATH");
        }
        ULONG flags;
        EXPECT_EQ(query(drivePath(c.program), &flags), NO_ERROR) << c.program;
        EXPECT_EQ(flags, c.flags) << c.program << " LD_LIBRARY_PATH=" << (c.libraryPath ? c.libraryPath : "");
    }
    if (saved)
        setenv("LD_LIBRARY_PATH", savedPath.c_str(), 1);
    else
        unsetenv("LD_LIBRARY_PATH");
}

TEST_F(AppType, FileInTheLibrarysPlaceThatCannotBeItIsPassedOver)
{
    namespace fs = std::filesystem;
    // A file of the library's name beside the program, but built for another
    // machine: the loader passes it over, and so the type cannot be told.
    std::string library = fs::path(TOOLKIT_LIBRARY).filename();
    fs::create_directories(dir_ + "/other");
    fs::copy_file(TOOLKIT_USER, dir_ + "/other/user");
    std::string elf;
    {
        std::ifstream in(TOOLKIT_LIBRARY, std::ios::binary);
        elf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(elf.size(), 20u);
    elf[18] = char(elf[18] ^ 0x7f); // e_machine
    std::ofstream(dir_ + "/other/" + library, std::ios::binary) << elf;
    ULONG flags;
    EXPECT_EQ(query(drivePath(dir_ + "/other/user"), &flags), NO_ERROR);
    EXPECT_EQ(flags, FAPPTYP_WINDOWCOMPAT);

    // A named pipe of that name is passed over too, without waiting for a
    // writer that never comes.
    fs::remove(dir_ + "/other/" + library);
    ASSERT_EQ(mkfifo((dir_ + "/other/" + library).c_str(), 0600), 0);
    EXPECT_EQ(query(drivePath(dir_ + "/other/user"), &flags), NO_ERROR);
    EXPECT_EQ(flags, FAPPTYP_WINDOWCOMPAT);
}
