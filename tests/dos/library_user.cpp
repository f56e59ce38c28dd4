// SPDX-License-Identifier: GPL-2.0-or-later
// A program that reaches its libraries only through a library of its own,
// for the program type tests.
int libraryCall(int argc, char** argv);

int main(int argc, char** argv)
{
    return libraryCall(argc, argv);
}
