// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the tools the jobs start. It appends one line to the file
// named by VAREK_TOOL_LOG: its working directory and its arguments, separated
// by tabs. Then, if VAREK_TOOL_WAIT names a file, it waits until that file
// exists (or it is ended); it exits with the number in VAREK_TOOL_EXIT.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    std::string line;
    char cwd[4096];
    line += getcwd(cwd, sizeof cwd) ? cwd : "?";
    for (int i = 1; i < argc; ++i)
        line += std::string("\t") + argv[i];
    line += "\n";
    if (const char* log = std::getenv("VAREK_TOOL_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(line.c_str(), f);
            std::fclose(f);
        }
    }
    if (const char* wait = std::getenv("VAREK_TOOL_WAIT")) {
        while (access(wait, F_OK) != 0)
            usleep(10 * 1000);
    }
    const char* code = std::getenv("VAREK_TOOL_EXIT");
    return code ? std::atoi(code) : 0;
}
