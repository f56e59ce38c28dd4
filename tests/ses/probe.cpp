// SPDX-License-Identifier: GPL-2.0-or-later
// A program for the session tests to run, doing what its first argument says:
//   exit N            exits with N
//   raise SIG         ends by signal SIG
//   args FILE ARG...  writes its arguments to FILE, one a line, and exits 0
//   env FILE VAR      writes its working directory and $VAR to FILE
//   fds FILE          writes its open descriptors to FILE
//   print TEXT        writes TEXT to standard output and error
//   wait LOCK CODE [FILE]  waits until the test lets go of its lock on LOCK,
//                     writes "released" to FILE if given, and exits with CODE
//   sleep             waits until it is ended
//   ignoreterm FILE   ignores SIGTERM, writes its pid to FILE and waits (further
//                     arguments are ignored: it can stand in for a terminal)
//   fork FILE         forks a child that waits too, writes the child's pid to FILE and waits
//   prompt FILE       ignores SIGHUP, writes "reading" to FILE and reads standard
//                     input; at its end (or an error) exits with 1, as TeX does
// Files are written under a temporary name and renamed, so that a reader
// sees them whole.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {

void writeFile(const char* path, const std::string& text)
{
    std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        std::exit(100);
    std::fputs(text.c_str(), file);
    std::fclose(file);
    std::rename(temporary.c_str(), path);
}

[[noreturn]] void waitForever()
{
    for (;;)
        pause();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 99;
    std::string mode = argv[1];
    if (mode == "exit" && argc == 3)
        return std::atoi(argv[2]);
    if (mode == "raise" && argc == 3) {
        int signal = std::atoi(argv[2]);
        std::signal(signal, SIG_DFL);
        raise(signal);
        return 98;
    }
    if (mode == "args" && argc >= 3) {
        std::string text;
        for (int i = 3; i < argc; ++i)
            text += std::string(argv[i]) + "\n";
        writeFile(argv[2], text);
        return 0;
    }
    if (mode == "env" && argc == 4) {
        char cwd[4096];
        const char* value = std::getenv(argv[3]);
        writeFile(
            argv[2], std::string(getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n" + (value ? value : "(unset)") + "\n");
        return 0;
    }
    if (mode == "fds" && argc == 3) {
        DIR* dir = opendir("/proc/self/fd");
        std::string text;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != dirfd(dir))
                text += std::string(entry->d_name) + "\n";
        closedir(dir);
        writeFile(argv[2], text);
        return 0;
    }
    if (mode == "print" && argc == 3) {
        std::printf("%s\n", argv[2]);
        std::fprintf(stderr, "%s\n", argv[2]);
        return 0;
    }
    if (mode == "wait" && (argc == 4 || argc == 5)) {
        int fd = open(argv[2], O_RDONLY);
        if (fd < 0 || flock(fd, LOCK_SH) != 0)
            return 97;
        if (argc == 5)
            writeFile(argv[4], "released\n");
        return std::atoi(argv[3]);
    }
    if (mode == "sleep")
        waitForever();
    if (mode == "ignoreterm" && argc >= 3) {
        std::signal(SIGTERM, SIG_IGN);
        writeFile(argv[2], std::to_string(getpid()));
        waitForever();
    }
    if (mode == "fork" && argc == 3) {
        pid_t child = fork();
        if (child == 0)
            waitForever();
        writeFile(argv[2], std::to_string(child));
        waitForever();
    }
    if (mode == "prompt" && argc == 3) {
        std::signal(SIGHUP, SIG_IGN);
        writeFile(argv[2], "reading\n");
        char buffer[256];
        while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) { }
        return 1;
    }
    return 99;
}
