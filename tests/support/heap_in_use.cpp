#include "tests/support/heap_in_use.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's own count; GCC ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace test_support {

std::size_t heap_bytes_in_use() {
#if defined(__SANITIZE_ADDRESS__)
    // glibc's count stays at zero there: none of the process's blocks are glibc's.
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

}  // namespace test_support
