/*
 * Tests how elapsed time reaches the effect: each clock reading, in seconds and nanoseconds, is
 * cut to whole milliseconds, and global_time turns the difference into float seconds by
 * multiplying by 0.001f. The table traces the cut at second boundaries, a clock set back, and the
 * loss of single milliseconds past 2^24 ms. Single tests pin the multiplication, the steps of two
 * milliseconds, and truncation toward zero.
 */
#include "src/elapsed_time.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* why;
    wall_clock::Time start;
    wall_clock::Time now;
    float seconds;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.why; }

class ElapsedTime : public testing::TestWithParam<Case> {};

TEST_P(ElapsedTime, CutsBothReadingsToMillisecondsThenScalesInFloat) {
    const Case& c = GetParam();
    const float got =
        host::global_time(host::whole_milliseconds(c.start), host::whole_milliseconds(c.now));
    // Exact equality: the value must be the one float that the arithmetic gives.
    EXPECT_EQ(got, c.seconds) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ElapsedTime,
    testing::Values(
        Case{"0.4 ms before a second and 0.1 ms after it are 1 ms apart",
             {100, 999'600'000},
             {101, 100'000},
             1.0f * 0.001f},
        Case{"just after a second to just before the next is 999 ms",
             {100, 100'000},
             {100, 999'900'000},
             999.0f * 0.001f},
        Case{"no time passed", {1'700'000'000, 5'000'000}, {1'700'000'000, 5'999'999}, 0.0f},
        Case{"the clock set back 10 s gives a negative time",
             {1'700'000'100, 0},
             {1'700'000'090, 0},
             -10000.0f * 0.001f},
        Case{"beyond 2^24 ms the count rounds to an even float",
             {0, 0},
             {16'777, 217'000'000},
             16'777'216.0f * 0.001f}));

TEST(ElapsedTime, MultipliesByTheFloatConstantRatherThanDividing) {
    // 999 * 0.001f and 999 / 1000.0f differ in the last bit; the effect sees the product.
    const float product = 999.0f * 0.001f;
    EXPECT_EQ(host::global_time(0, 999), product);
}

TEST(ElapsedTime, StepsOfTwoMillisecondsBeyondTwoToTheTwentyFour) {
    const std::int64_t beyond = (std::int64_t{1} << 24) + 1;  // has no float of its own
    EXPECT_EQ(host::global_time(0, beyond), host::global_time(0, beyond - 1));
}

TEST(ElapsedTime, WholeMillisecondsTruncatesTheNanoseconds) {
    // 2.999999999 s truncates to 2999 ms, not 3000. -1 s plus 0.5 s is -500 ms.
    EXPECT_EQ(host::whole_milliseconds({2, 999'999'999}), 2999);
    EXPECT_EQ(host::whole_milliseconds({-1, 500'000'000}), -500);
}

}  // namespace
