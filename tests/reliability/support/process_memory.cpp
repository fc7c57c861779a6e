/*
 * Reads the second field of a /proc statm file, the resident page count, and multiplies it by the
 * page size; the two overloads differ only in which process's file they read.
 */
#include "tests/reliability/support/process_memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace reliability {
namespace {

std::size_t resident_bytes_in(const std::string& statm_path) {
    std::ifstream statm(statm_path);
    std::size_t total_pages = 0, resident_pages = 0;
    if (!(statm >> total_pages >> resident_pages)) return 0;
    return resident_pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

std::size_t resident_bytes() { return resident_bytes_in("/proc/self/statm"); }

std::size_t resident_bytes(pid_t pid) {
    return resident_bytes_in("/proc/" + std::to_string(pid) + "/statm");
}

}  // namespace reliability
