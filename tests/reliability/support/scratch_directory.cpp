/*
 * Makes a uniquely named directory under the system temporary path with mkdtemp, which fills in
 * the trailing XXXXXX in place, and removes it recursively on destruction, ignoring errors.
 */
#include "tests/reliability/support/scratch_directory.h"

#include <stdlib.h>

#include <stdexcept>

namespace reliability {

ScratchDirectory::ScratchDirectory(const std::string& purpose) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("ondrel-" + purpose + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary directory from " + pattern);
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace reliability
