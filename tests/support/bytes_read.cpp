/*
 * Reads the kernel's rchar count for the calling thread or the whole process from its /proc io
 * file.
 */
#include "tests/support/bytes_read.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace test_support {

std::uint64_t bytes_read_by(Reader reader) {
    const std::string path =
        reader == Reader::calling_thread ? "/proc/thread-self/io" : "/proc/self/io";
    std::ifstream io(path);
    std::string key;
    std::uint64_t value = 0;
    // The file holds "key: value" pairs; the first rchar is returned, and a missing file or key
    // ends the loop and throws.
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    throw std::runtime_error("no rchar in " + path);
}

}  // namespace test_support
