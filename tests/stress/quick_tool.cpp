// SPDX-License-Identifier: GPL-2.0-or-later
// A tool that ends at once with success, for the stress tests: the sessions'
// ends come as fast as the shell can start them.
int main()
{
    return 0;
}
