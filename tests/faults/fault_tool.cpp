// SPDX-License-Identifier: GPL-2.0-or-later
// A text program for the session fault tests, doing what its first argument
// says:
//   stubborn FILE         ignores SIGTERM, as do a child in its process group and a
//                         grandchild in a process group of its own; writes the
//                         three pids to FILE and waits
//   flood BYTES           writes BYTES of text to standard output and exits 0
//   forge SOCKET ID RESULT  writes a termination element (ID, RESULT) into the
//                         queue's socket, as a session's helper would, and exits 0
//   empty SOCKET          writes an empty datagram into the queue's socket
//   slowterminal FILE -T TITLE -e COMMAND...
//                         a terminal that is slow to start: runs COMMAND only once
//                         FILE exists
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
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

int sendDatagram(const char* path, const void* data, size_t length)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    return sendto(fd, data, length, 0, reinterpret_cast<sockaddr*>(&address), sizeof address) == ssize_t(length) ? 0
                                                                                                                 : 1;
}

int forge(const char* path, unsigned short id, unsigned short result)
{
    unsigned char datagram[8] = {};
    std::memcpy(datagram + 4, &id, 2);
    std::memcpy(datagram + 6, &result, 2);
    return sendDatagram(path, datagram, sizeof datagram);
}

int slowTerminal(int argc, char** argv)
{
    while (access(argv[2], F_OK) != 0)
        usleep(10000);
    for (int i = 3; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-e") {
            execvp(argv[i + 1], argv + i + 1);
            return 127;
        }
    return 98;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "stubborn" && argc == 3)
        return stubborn(argv[2]);
    if (mode == "flood" && argc == 3)
        return flood(std::strtoull(argv[2], nullptr, 10));
    if (mode == "forge" && argc == 5)
        return forge(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "slowterminal" && argc > 3)
        return slowTerminal(argc, argv);
    if (mode == "empty" && argc == 3)
        return sendDatagram(argv[2], "", 0);
    return 99;
}
