// The bytes that the process's heap holds in use, by the allocator's own count: glibc's (the
// main arena, where the main thread allocates, and the blocks it maps on its own), or
// AddressSanitizer's where that allocator takes glibc's place. Any thread.
#pragma once

#include <cstddef>

namespace test_support {

std::size_t heap_bytes_in_use();

}  // namespace test_support
