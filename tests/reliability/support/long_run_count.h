// How long a soak runs: CI runs its short form, scripts/reliability-long.sh sets a larger count
// in the environment. A missing, zero or unreadable value keeps the short form.
#pragma once

namespace reliability {

int long_run_count(const char* variable, int ci_count);

}  // namespace reliability
