// SPDX-License-Identifier: GPL-2.0-or-later
// Nothing runs: the program only has one layer of the shell linked whole.
int main()
{
    return 0;
}
