// A text program for the session fault tests, doing what its first argument
// says:
//   stubborn FILE         ignores SIGTERM, as do a child in its process group and a
//                         grandchild in a process group of its own; writes the
//                         three pids to FILE and waits
//   flood BYTES           writes BYTES of text to standard output and exits 0
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void waitForever()
{
    for (;;)
        pause();
}

int stubborn(const char* path)
{
    std::signal(SIGTERM, SIG_IGN);
    int ready[2];
    if (pipe(ready) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            setpgid(0, 0);
            waitForever();
        }
        if (write(ready[1], &grandchild, sizeof grandchild) != sizeof grandchild)
            _exit(1);
        waitForever();
    }
    pid_t grandchild = 0;
    if (read(ready[0], &grandchild, sizeof grandchild) != sizeof grandchild)
        return 1;
    std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    std::fprintf(file, "%d %d %d\n", getpid(), child, grandchild);
    std::fclose(file);
    std::rename(temporary.c_str(), path);
    waitForever();
}

int flood(size_t bytes)
{
    std::string line(79, 'x');
    line += '\n';
    for (size_t written = 0; written < bytes; written += line.size())
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "stubborn" && argc == 3)
        return stubborn(argv[2]);
    if (mode == "flood" && argc == 3)
        return flood(std::strtoull(argv[2], nullptr, 10));
    return 99;
}
