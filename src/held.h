// Held objects: each platform object that the main routine keeps, with the label by which the
// release trace knows it. The holder notes the label once the object is released, so the trace
// shows the order that the holders' declaration order gives; a holder that was moved from, or
// that handed its object over, notes nothing. Main thread only.
#pragma once

#include <utility>

#include "src/release_trace.h"

namespace host {

// Notes its label when it goes, unless it was moved from or cancelled.
class ReleaseNote {
  public:
    explicit ReleaseNote(const char* label) : label_(label) {}
    ReleaseNote(ReleaseNote&& other) noexcept : label_(std::exchange(other.label_, nullptr)) {}
    ReleaseNote& operator=(ReleaseNote&&) = delete;
    ~ReleaseNote() {
        if (label_ != nullptr) note_release(label_);
    }

    void cancel() { label_ = nullptr; }

  private:
    const char* label_;
};

template <class T>
class Held {
  public:
    Held(const char* label, T object) : note_(label), object_(std::move(object)) {}
    Held(Held&&) noexcept = default;
    Held& operator=(Held&&) = delete;

    T& operator*() { return object_; }
    const T& operator*() const { return object_; }
    T* operator->() { return &object_; }
    const T* operator->() const { return &object_; }

    // Gives the object away: what becomes of it from here is no release of the holder's.
    T hand_over() && {
        note_.cancel();
        return std::move(object_);
    }

  private:
    // Declared before the object, so it goes after it: the note follows the release it names.
    ReleaseNote note_;
    T object_;
};

}  // namespace host
