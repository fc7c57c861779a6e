// Work that keeps every processor busy while a test watches the demo, as a build beside it
// would: for each processor a shell that spins and two that start a short program after another
// (a build's compilers, as short as they come), all at the lowest priority (nice 19), so that the
// demo, the sound server and the recorder keep their share of the processors. What is left is what
// a build does to them beyond taking processor time: its programs' starts and ends.
// Depends on the nice, sh and true programs and on the tests' child processes. Test's main thread.
#pragma once

#include <memory>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/scratch_directory.h"

namespace reliability {

class CpuLoad {
  public:
    CpuLoad();
    ~CpuLoad();  // kills the shells
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

  private:
    test_support::ScratchDirectory scratch_{"cpu-load"};
    std::vector<std::unique_ptr<test_support::ChildProcess>> shells_;
};

}  // namespace reliability
