/*
 * Reads the variable with atoi, so text or a negative number, like a missing value, gives
 * ci_count.
 */
#include "tests/reliability/support/long_run_count.h"

#include <cstdlib>

namespace reliability {

int long_run_count(const char* variable, int ci_count) {
    const char* value = std::getenv(variable);
    const int count = value != nullptr ? std::atoi(value) : 0;
    return count > 0 ? count : ci_count;
}

}  // namespace reliability
