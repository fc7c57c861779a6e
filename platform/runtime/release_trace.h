// Release trace: lets a test build of the demo observe the order in which held objects are
// released. Each owner of a platform resource notes its release here; the note goes nowhere
// unless a test's entry point has switched the trace on.
// Main thread only.
#pragma once

namespace runtime {

// Switches the trace on: every later note is written as one line to fd.
void enable_release_trace(int fd);

// Notes that the named object has just been released.
void note_release(const char* what);

}  // namespace runtime
