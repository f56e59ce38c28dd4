// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/sequence.h"

#include <cstdio>
#include <string>

namespace support {
namespace {

// Names a message for the failure text: from the table if it is listed, else as an offset from
// WM_USER, else in hex. WM_USER + 3 gives "WM_USER+3", and an unlisted 0x41 gives "0x0041".
std::string nameOf(ULONG msg)
{
    static const struct {
        ULONG msg;
        const char* name;
    } names[] = {
        { WM_NULL, "WM_NULL" },
        { WM_CREATE, "WM_CREATE" },
        { WM_DESTROY, "WM_DESTROY" },
        { WM_CLOSE, "WM_CLOSE" },
        { WM_QUIT, "WM_QUIT" },
        { WM_COMMAND, "WM_COMMAND" },
        { WM_SYSCOMMAND, "WM_SYSCOMMAND" },
        { WM_HELP, "WM_HELP" },
        { WM_CONTROL, "WM_CONTROL" },
        { WM_INITDLG, "WM_INITDLG" },
        { DM_DROP, "DM_DROP" },
        { DM_ENDCONVERSATION, "DM_ENDCONVERSATION" },
    };
    for (const auto& known : names)
        if (known.msg == msg)
            return known.name;
    char text[32];
    if (msg >= WM_USER)
        std::snprintf(text, sizeof text, "WM_USER+%lu", static_cast<unsigned long>(msg - WM_USER));
    else
        std::snprintf(text, sizeof text, "0x%04lx", static_cast<unsigned long>(msg));
    return text;
}

std::string hex(ULONG value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(value));
    return text;
}

std::string describe(const Message& m)
{
    return "window " + hex(m.hwnd) + " " + nameOf(m.msg) + " mp1 " + hex(m.mp1) + " mp2 " + hex(m.mp2);
}

std::string describe(const Expected& e)
{
    std::string text = "window " + hex(e.hwnd) + " " + nameOf(e.msg);
    // Without its flag a parameter is not compared by matches(), so it reads "any" and not the
    // value the table happens to hold.
    text += " mp1 " + (e.flags & mp1 ? hex(e.mp1) : std::string("any"));
    text += " mp2 " + (e.flags & mp2 ? hex(e.mp2) : std::string("any"));
    if (e.flags & optional)
        text += " (optional)";
    return text;
}

bool matches(const Message& m, const Expected& e)
{
    return m.hwnd == e.hwnd && m.msg == e.msg && (!(e.flags & mp1) || m.mp1 == e.mp1)
        && (!(e.flags & mp2) || m.mp2 == e.mp2);
}

} // namespace

::testing::AssertionResult matchesSequence(std::span<const Message> recorded, std::span<const Expected> expected)
{
    // One pass without backtracking: an optional entry that matches takes the message, even when a
    // later entry needs it. With an optional A and then a required A, a single recorded A goes to
    // the first, and the second is reported as "came none".
    size_t got = 0, wanted = 0;
    while (got < recorded.size() && wanted < expected.size()) {
        if (matches(recorded[got], expected[wanted])) {
            ++got;
            ++wanted;
        } else if (expected[wanted].flags & optional) {
            // The message stays where it is and is tried against the next entry.
            ++wanted;
        } else {
            break;
        }
    }
    // Optional entries may remain when the recording ends first. After this, wanted is at the end
    // or at an entry that must match.
    while (wanted < expected.size() && (expected[wanted].flags & optional))
        ++wanted;
    if (got == recorded.size() && wanted == expected.size())
        return ::testing::AssertionSuccess();

    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    // The order keeps the indexing in range: in the last case the table is used up, and as success
    // has already returned, a recorded message is left over.
    if (wanted < expected.size() && got < recorded.size())
        failure << "message " << got << ": expected " << describe(expected[wanted]) << ", came "
                << describe(recorded[got]);
    else if (wanted < expected.size())
        failure << "message " << got << ": expected " << describe(expected[wanted]) << ", came none";
    else
        failure << "message " << got << ": expected none, came " << describe(recorded[got]);
    failure << "\nrecorded:";
    for (size_t i = 0; i < recorded.size(); ++i)
        failure << "\n  " << i << ": " << describe(recorded[i]);
    if (recorded.empty())
        failure << " nothing";
    return failure;
}

} // namespace support
