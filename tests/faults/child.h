// SPDX-License-Identifier: GPL-2.0-or-later
// A tool of the fault tests as a child process of a test: its standard input and output
// are pipes of the test, and it can run as an unprivileged user (when the
// test runs as root, permissions would not hold it back).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

class Child {
public:
    // Starts the program (beside the test program) with the arguments.
    Child(const std::string& program, const std::vector<std::string>& args, bool unprivileged = false);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // One line of its output, without the newline; empty at its end.
    std::string readLine();
    // Closes its input.
    void closeInput();
    // Waits for its end; its exit status, or 128 + the signal.
    int wait();
    void kill(int signal);

    // The user and group an unprivileged child runs as: nobody when the test
    // runs as root, else the test's own.
    static uid_t unprivilegedUid();
    static gid_t unprivilegedGid();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    bool waited_ = false;
    int status_ = 0;
};
