// Wall clock: the system time, which can jump when the system time is set. Not a monotonic
// counter, by design: whatever is timed by it follows the system's time.
#pragma once

#include <cstdint>

namespace wall_clock {

struct Time {
    std::int64_t seconds;      // since 1970-01-01 UTC
    std::int32_t nanoseconds;  // 0 to 999,999,999
};

Time now();

}  // namespace wall_clock
