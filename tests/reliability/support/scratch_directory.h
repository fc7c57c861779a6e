// A temporary directory of the test's own, removed with everything in it when it goes.
// Test's main thread.
#pragma once

#include <filesystem>
#include <string>

namespace reliability {

class ScratchDirectory {
  public:
    // Throws std::runtime_error when no directory can be made.
    explicit ScratchDirectory(const std::string& purpose);
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace reliability
