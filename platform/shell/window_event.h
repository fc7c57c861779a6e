// The window's events as the shell hands them over: a new drawable size, the close, and every
// other kind, whose data nobody reads.
#pragma once

#include <cstdint>
#include <variant>

namespace shell {

struct Resized {
    std::uint32_t width;
    std::uint32_t height;
    bool operator==(const Resized&) const = default;
};
struct Closed {
    bool operator==(const Closed&) const = default;
};
struct OtherEvent {
    bool operator==(const OtherEvent&) const = default;
};

using WindowEvent = std::variant<Resized, Closed, OtherEvent>;

struct FramebufferSize {
    std::uint32_t width;
    std::uint32_t height;
    bool operator==(const FramebufferSize&) const = default;
};

}  // namespace shell
