// A case of a test table that sends a signal: its name in the test's name, and the signal.
// Any thread.
#pragma once

#include <ostream>

namespace reliability {

struct SignalCase {
    const char* name;
    int signal_number;
};

// Names the case in the test's output.
inline void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

}  // namespace reliability
