// OpenGL object wrapper, the owner of one GL object name: every wrapper object that holds a name
// of the display's context holds it in one of these, which deletes it with its delete function,
// and so moves as this does. It cannot be copied; a move leaves the source empty, a move
// assignment deletes the name held until then, and an empty owner deletes nothing.
// Main thread only.
#pragma once

#include <utility>

namespace gl {

class Display;

// Called with the display's context current.
using DeleteName = void (*)(const Display& display, unsigned int name);

// Makes the display's context current and deletes the name, unless the display's connection is
// lost: nothing may be asked of the context then, and its names go with it.
void release_name(const Display& display, unsigned int name, DeleteName delete_name);

template <DeleteName Delete>
class ObjectName {
  public:
    ObjectName() = default;
    // Name 0 makes an empty owner.
    ObjectName(const Display& display, unsigned int name) : display_(&display), name_(name) {}
    ObjectName(ObjectName&& other) noexcept
        : display_(std::exchange(other.display_, nullptr)), name_(std::exchange(other.name_, 0)) {}
    // Deletes the name held until now.
    ObjectName& operator=(ObjectName&& other) noexcept {
        if (this != &other) {
            reset();
            display_ = std::exchange(other.display_, nullptr);
            name_ = std::exchange(other.name_, 0);
        }
        return *this;
    }
    ObjectName(const ObjectName&) = delete;
    ObjectName& operator=(const ObjectName&) = delete;
    ~ObjectName() { reset(); }

    unsigned int name() const { return name_; }
    bool empty() const { return name_ == 0; }

    // Hands the name over undeleted, to an owner that must name another display object; this
    // one is empty afterwards.
    unsigned int hand_over() {
        display_ = nullptr;
        return std::exchange(name_, 0);
    }

  private:
    void reset() {
        if (name_ != 0) release_name(*display_, name_, Delete);
        display_ = nullptr;
        name_ = 0;
    }

    const Display* display_ = nullptr;
    unsigned int name_ = 0;
};

}  // namespace gl
