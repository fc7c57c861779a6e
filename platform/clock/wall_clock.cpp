/*
 * Reads CLOCK_REALTIME and narrows its seconds and nanoseconds into the fixed-width Time fields.
 */
#include "platform/clock/wall_clock.h"

#include <ctime>

namespace wall_clock {

Time now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return Time{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::int32_t>(ts.tv_nsec)};
}

}  // namespace wall_clock
