// Counts the opens and closes of the files in a directory through inotify. The demo opens
// "effect1.vert" once at the start of every frame, so the count of its opens is the count of the
// demo's frames: proof that the frame loop goes on, without asking the demo anything.
// Depends on Linux inotify. Test's main thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

namespace reliability {

class FileOpens {
  public:
    // Throws std::runtime_error when the directory cannot be watched.
    explicit FileOpens(const std::filesystem::path& directory);
    ~FileOpens();
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;

    // Takes the events that arrived since the last call, without waiting.
    void poll();

    // Counts since the watch began, as far as poll() has seen.
    int opens(const std::string& name) const;
    // Closes after reading only: the demo never writes the files it watches.
    int closes(const std::string& name) const;

    // Polls until the file has been opened `count` times in all; false when time runs out.
    bool wait_for_opens(const std::string& name, int count, std::chrono::milliseconds timeout);

  private:
    std::filesystem::path directory_;
    int fd_ = -1;
    std::map<std::string, int> opens_;
    std::map<std::string, int> closes_;
};

// The count of frames that the demo has begun, by its opens of its vertex effect file.
inline constexpr const char* frame_marker_file = "effect1.vert";

}  // namespace reliability
