#include "tests/reliability/support/cpu_load.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace reliability {

CpuLoad::CpuLoad() {
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < processors; ++i) {
        spinners_.emplace_back([this] {
            // On Linux a nice value belongs to the thread that sets it.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
            while (!stopping_.load(std::memory_order_relaxed)) {
            }
        });
    }
}

CpuLoad::~CpuLoad() {
    stopping_ = true;
    for (std::thread& spinner : spinners_) spinner.join();
}

}  // namespace reliability
