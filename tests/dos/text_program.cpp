// SPDX-License-Identifier: GPL-2.0-or-later
// A program without windows, for the program type tests.
#include <cstdio>

int main()
{
    std::puts("text");
    return 0;
}
