// Work that keeps every processor busy while a test watches the demo, as a build beside it
// would: a spinning thread per processor, each at the lowest priority (nice 19), so that the
// demo, the sound server and the recorder, at their own priorities, are the ones that wait least.
// Started and stopped on the test's main thread.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace reliability {

class CpuLoad {
  public:
    CpuLoad();
    ~CpuLoad();  // stops the threads and waits for them
    CpuLoad(const CpuLoad&) = delete;
    CpuLoad& operator=(const CpuLoad&) = delete;

  private:
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> spinners_;
};

}  // namespace reliability
