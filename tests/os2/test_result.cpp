// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/result.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Provides two small functions for trying out Result: one fails on odd numbers, the other calls it
// twice through OS2_TRY and counts the steps that succeeded. The tests check that the first
// failure ends the chain and keeps its error, that an error may be a text, and that reading the
// side a result does not have ends the process.
os2::Result<int> halve(int n)
{
    if (n % 2 != 0)
        return os2::Failure { ERROR_INVALID_PARAMETER };
    return n / 2;
}

// Each step's failure ends the chain with that step's error.
os2::Result<int> quarter(int n, int& steps)
{
    // On failure OS2_TRY returns from this function at once, so the count below it is not reached.
    int half = OS2_TRY(halve(n));
    ++steps;
    int quarter = OS2_TRY(halve(half));
    ++steps;
    return quarter;
}

} // namespace

TEST(Result, TryHandsOnTheValueOrTheFirstFailure)
{
    // 12 is halved to 6 and then 3, two steps. 6 gives 3, which is odd, so the second step fails
    // after one success. 7 fails at once with no step counted.
    struct Case {
        int n;
        bool ok;
        int value;
        int steps;
    } cases[] = { { 12, true, 3, 2 }, { 6, false, 0, 1 }, { 7, false, 0, 0 } };
    for (const Case& c : cases) {
        int steps = 0;
        os2::Result<int> result = quarter(c.n, steps);
        EXPECT_EQ(bool(result), c.ok) << c.n;
        EXPECT_EQ(steps, c.steps) << c.n;
        if (c.ok)
            EXPECT_EQ(*result, c.value) << c.n;
        else
            EXPECT_EQ(result.error(), APIRET(ERROR_INVALID_PARAMETER)) << c.n;
    }
}

TEST(Result, CarriesATextError)
{
    os2::Result<os2::Done, std::string> step = os2::Failure { "the disk is full" };
    ASSERT_FALSE(step);
    EXPECT_EQ(step.error(), "the disk is full");
}

TEST(ResultDeathTest, UsingAMissingValueOrErrorEndsTheProcess)
{
    // halve(3) fails and so holds no value to read; the next line does the opposite and asks a
    // good result for its error.
    EXPECT_DEATH((void)*halve(3), "a failed step's value was used");
    EXPECT_DEATH((void)halve(2).error(), "a good step's error was used");
}
