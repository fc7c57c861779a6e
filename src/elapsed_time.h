// The effect's time: clock readings cut to whole milliseconds, then subtracted, then scaled in
// 32-bit float. Nothing clamps or smooths it, so a change of the system time shows at once.
#pragma once

#include <cstdint>

#include "platform/clock/wall_clock.h"

namespace host {

inline std::int64_t whole_milliseconds(wall_clock::Time time) {
    return time.seconds * 1000 + static_cast<std::int64_t>(time.nanoseconds / 1'000'000);
}

// Seconds since the start, as "iGlobalTime" carries them: a multiplication by the float 0.001,
// not a division by 1000.
inline float global_time(std::int64_t start_ms, std::int64_t now_ms) {
    const float elapsed = static_cast<float>(now_ms - start_ms);
    return elapsed * 0.001f;
}

}  // namespace host
