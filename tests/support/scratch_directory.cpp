#include "tests/support/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace test_support {

ScratchDirectory::ScratchDirectory(std::string_view purpose) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("ondrel-" + std::string(purpose) + "-XXXXXX"))
            .string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory from " + pattern + ": " +
                                 std::strerror(errno));
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() { remove(); }

// A moved path is only "valid but unspecified": the exchange leaves the source truly empty, so
// that it removes nothing.
ScratchDirectory::ScratchDirectory(ScratchDirectory&& other) noexcept
    : path_(std::exchange(other.path_, {})) {}

ScratchDirectory& ScratchDirectory::operator=(ScratchDirectory&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

void ScratchDirectory::remove() {
    if (path_.empty()) return;
    // A destructor cannot report; what cannot be removed stays for the system's clean-up.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace test_support
