// SPDX-License-Identifier: GPL-2.0-or-later
// The expected message sequences the PM tests are written in: what matches,
// what an optional entry allows, and what a difference says.
#include "support/sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using support::Expected;
using support::Message;
using support::mp1;
using support::mp2;
using support::optional;

// Tests the matcher that compares recorded window messages with a list of expected ones. Each
// table row pairs a recording and its expectations with the first line of the report they should
// give, and one parameterised test runs the matcher on every row. On a mismatch it also looks for
// the whole recording after that first line. The rows share a few fixed messages and these two
// window handles, whose values appear in the reports as eight hex digits.
const HWND dialog = 0x10021, other = 0x10022;

// The name becomes part of the generated test's name, so it must be unique among the rows and hold
// only letters, digits or underscores.
struct SequenceCase {
    const char* name;
    std::vector<Message> recorded;
    std::vector<Expected> expected;
    // Empty when the sequence matches; else what the first difference says.
    std::string difference;
};

void PrintTo(const SequenceCase& c, std::ostream* os)
{
    *os << c.name;
}

class Sequences : public testing::TestWithParam<SequenceCase> { };

TEST_P(Sequences, MatchOrNameTheFirstDifference)
{
    const SequenceCase& c = GetParam();
    testing::AssertionResult result = support::matchesSequence(c.recorded, c.expected);
    if (c.difference.empty()) {
        EXPECT_TRUE(result) << result.message();
        return;
    }
    // Stops here if the sequences matched after all, since there would be no difference to take
    // apart.
    ASSERT_FALSE(result);
    std::string message = result.message();
    // Compares the first line alone. If the report has no line break, find gives npos and substr
    // takes all of it.
    EXPECT_EQ(message.substr(0, message.find('\n')), c.difference);
    // The whole recording follows, one message a line.
    for (size_t i = 0; i < c.recorded.size(); ++i)
        EXPECT_NE(message.find("\n  " + std::to_string(i) + ": window "), std::string::npos) << message;
}

const Message initDlg { dialog, WM_INITDLG, 0x10024, 0x1234 };
const Message setFocus { dialog, WM_CONTROL, MAKEULONG(100, EN_SETFOCUS), 0x10024 };
// The low word is the control's id and the high word the notification: 100 is 0x64 and EN_CHANGE
// is 4, which gives the 0x00040064 in the reports.
const Message change { dialog, WM_CONTROL, MAKEULONG(100, EN_CHANGE), 0x10024 };
// DID_OK is 1 and both halves of the second parameter are 1, so the reports show 0x00000001 and
// 0x00010001.
const Message ok { dialog, WM_COMMAND, DID_OK, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) };

// The flags of an expected entry say which parameters are compared; the others print as "any" and
// may differ, as 0x99 does from 0x10024. An optional entry that does not fit is passed over
// without using up a message: the EN_CHANGE at index 1 does not fit the optional EN_SETFOCUS, so
// it is held against WM_COMMAND and reported as message 1. Indexes count the recording from 0, so
// one recorded message with a second expected is also reported at message 1.
INSTANTIATE_TEST_SUITE_P(Cases, Sequences,
    testing::Values(SequenceCase { "Equal", { initDlg, ok },
                        { { dialog, WM_INITDLG, mp1 | mp2, 0x10024, 0x1234 },
                            { dialog, WM_COMMAND, mp1 | mp2, DID_OK, MAKEULONG(CMDSRC_PUSHBUTTON, TRUE) } },
                        "" },
        SequenceCase { "ParametersNotComparedMayDiffer", { change },
            { { dialog, WM_CONTROL, mp1, MAKEULONG(100, EN_CHANGE), 0x99 } }, "" },
        SequenceCase { "AnOptionalEntryMayCome", { initDlg, setFocus, ok },
            { { dialog, WM_INITDLG }, { dialog, WM_CONTROL, mp1 | optional, MAKEULONG(100, EN_SETFOCUS) },
                { dialog, WM_COMMAND } },
            "" },
        SequenceCase { "AnOptionalEntryMayBeMissing", { initDlg, ok },
            { { dialog, WM_INITDLG }, { dialog, WM_CONTROL, mp1 | optional, MAKEULONG(100, EN_SETFOCUS) },
                { dialog, WM_COMMAND }, { dialog, WM_CONTROL, optional } },
            "" },
        SequenceCase { "NothingExpectedNothingCame", {}, { { dialog, WM_CONTROL, optional } }, "" },
        SequenceCase { "AnOptionalEntryDoesNotStandForAnother", { initDlg, change, ok },
            { { dialog, WM_INITDLG }, { dialog, WM_CONTROL, mp1 | optional, MAKEULONG(100, EN_SETFOCUS) },
                { dialog, WM_COMMAND } },
            "message 1: expected window 0x00010021 WM_COMMAND mp1 any mp2 any, came window 0x00010021 WM_CONTROL "
            "mp1 0x00040064 mp2 0x00010024" },
        SequenceCase { "AMessageMissing", { initDlg }, { { dialog, WM_INITDLG }, { dialog, WM_COMMAND, mp1, DID_OK } },
            "message 1: expected window 0x00010021 WM_COMMAND mp1 0x00000001 mp2 any, came none" },
        SequenceCase { "AMessageTooMany", { initDlg, ok, ok }, { { dialog, WM_INITDLG }, { dialog, WM_COMMAND } },
            "message 2: expected none, came window 0x00010021 WM_COMMAND mp1 0x00000001 mp2 0x00010001" },
        SequenceCase { "AnotherParameter", { change },
            { { dialog, WM_CONTROL, mp1 | mp2, MAKEULONG(100, EN_CHANGE), 0x10025 } },
            "message 0: expected window 0x00010021 WM_CONTROL mp1 0x00040064 mp2 0x00010025, came window "
            "0x00010021 WM_CONTROL mp1 0x00040064 mp2 0x00010024" },
        SequenceCase { "AnotherWindow", { ok }, { { other, WM_COMMAND } },
            "message 0: expected window 0x00010022 WM_COMMAND mp1 any mp2 any, came window 0x00010021 WM_COMMAND "
            "mp1 0x00000001 mp2 0x00010001" },
        SequenceCase { "UserMessagesByNumber", { { dialog, WM_USER + 9, 0, 0 } }, {},
            "message 0: expected none, came window 0x00010021 WM_USER+9 mp1 0x00000000 mp2 0x00000000" }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
