// A directory of a test's own under the system's temporary directory, removed with everything in
// it when the object goes; the unit, end-to-end and reliability tests write their files there.
// Depends on the standard library and POSIX mkdtemp only. Used from the test's main thread.
#pragma once

#include <filesystem>
#include <string_view>

namespace test_support {

class ScratchDirectory {
  public:
    // Named "ondrel-<purpose>-" and six random characters, so that a directory left behind by a
    // test that was killed says which test made it. Throws std::runtime_error when none can be
    // made.
    explicit ScratchDirectory(std::string_view purpose);
    ~ScratchDirectory();
    ScratchDirectory(ScratchDirectory&& other) noexcept;
    ScratchDirectory& operator=(ScratchDirectory&& other) noexcept;
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // A moved-from object is empty: it owns no directory, its path is empty and it removes nothing.
    bool empty() const { return path_.empty(); }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    void remove();

    std::filesystem::path path_;
};

}  // namespace test_support
