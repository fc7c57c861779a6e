// The probe that the benchmarks preload into the demo and into its start-up baseline
// (LD_PRELOAD), so that they are measured as built, with no hook of their own: it writes one line
// to the descriptor named by ONDREL_BENCH_PROBE_FD when a process first presents a frame, and one
// for every underflow that the sound server reports on a playback stream, and the count of
// frames presented once a second.
//   "presented <CLOCK_MONOTONIC ns>"   after the first SDL_GL_SwapWindow has returned
//   "swaps <count>"                    at the first swap a second or more after the last report
//   "underflow <CLOCK_MONOTONIC ns>"   for each underflow of a stream that the process plays
// Runs on the thread that swaps (the main thread) and on libpulse's own thread.
#include <SDL.h>
#include <dlfcn.h>
#include <pulse/stream.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int probe_fd() {
    static const int fd = [] {
        const char* value = std::getenv("ONDREL_BENCH_PROBE_FD");
        return value != nullptr ? std::atoi(value) : -1;
    }();
    return fd;
}

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void write_line(const char* what, long long value) {
    const int fd = probe_fd();
    if (fd < 0) return;
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%s %lld\n", what, value);
    // One write a line, shorter than a pipe's atomic size, so lines from two threads never mix.
    [[maybe_unused]] ssize_t written = ::write(fd, line, static_cast<std::size_t>(length));
}

void write_event(const char* what) { write_line(what, monotonic_ns()); }

template <class Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

void count_underflow(pa_stream*, void*) { write_event("underflow"); }

}  // namespace

extern "C" {

void SDL_GL_SwapWindow(SDL_Window* window) {
    static const auto real = next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    static long long swaps = 0;
    static std::int64_t last_report = 0;
    real(window);
    if (++swaps == 1) write_event("presented");
    const std::int64_t now = monotonic_ns();
    if (now - last_report >= 1000000000LL) {
        write_line("swaps", swaps);
        last_report = now;
    }
}

int pa_stream_connect_playback(pa_stream* stream, const char* device, const pa_buffer_attr* attr,
                               pa_stream_flags_t flags, const pa_cvolume* volume,
                               pa_stream* sync_stream) {
    static const auto real =
        next<int (*)(pa_stream*, const char*, const pa_buffer_attr*, pa_stream_flags_t,
                     const pa_cvolume*, pa_stream*)>("pa_stream_connect_playback");
    pa_stream_set_underflow_callback(stream, count_underflow, nullptr);
    return real(stream, device, attr, flags, volume, sync_stream);
}

}  // extern "C"
