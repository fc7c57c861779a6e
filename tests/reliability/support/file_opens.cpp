/*
 * Opens a non-blocking inotify descriptor on one directory. poll() drains every queued event into
 * per-name tallies of opens and read-only closes, and the getters read those tallies.
 * wait_for_opens alternates poll() with short sleeps. The counts only grow, and only as far as the
 * last poll().
 */
#include "tests/reliability/support/file_opens.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace reliability {

namespace {

// Successive identical events are merged while unread; an open and its close alternate, so
// no two opens of one file are ever successive, and none is lost however late poll() comes.
constexpr std::uint32_t counted_events = IN_OPEN | IN_CLOSE_NOWRITE;

}  // namespace

FileOpens::FileOpens(const std::filesystem::path& directory) : directory_(directory) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error(std::string("inotify_init1: ") + std::strerror(errno));
    if (::inotify_add_watch(fd_, directory.c_str(), counted_events) < 0) {
        // errno is saved first because close() may overwrite it.
        const int error = errno;
        ::close(fd_);
        throw std::runtime_error("cannot watch " + directory.string() + ": " +
                                 std::strerror(error));
    }
}

FileOpens::~FileOpens() { ::close(fd_); }

void FileOpens::poll() {
    // Aligned so that the cast below reads each event header at a proper boundary; the size lets
    // one read take many events.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        // With IN_NONBLOCK, an empty queue makes read() fail with EAGAIN, which ends the drain;
        // any other error ends it the same way.
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events about the watched directory itself carry no name and are skipped.
            if (event->len > 0) {
                const std::string name = event->name;
                if (event->mask & IN_OPEN) ++opens_[name];
                if (event->mask & IN_CLOSE_NOWRITE) ++closes_[name];
            }
            // Each record is its fixed header plus len bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

int FileOpens::opens(const std::string& name) const {
    auto found = opens_.find(name);
    return found == opens_.end() ? 0 : found->second;
}

int FileOpens::closes(const std::string& name) const {
    auto found = closes_.find(name);
    return found == closes_.end() ? 0 : found->second;
}

bool FileOpens::wait_for_opens(const std::string& name, int count,
                               std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        poll();
        // The count is checked after each poll, so an already reached count returns true at once,
        // even with a zero timeout.
        if (opens(name) >= count) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace reliability
