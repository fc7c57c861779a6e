// Result of an operation that can fail: a value, or a failure whose description names its kind
// and carries the details the operation has. Used across the platform layer and the host.
#pragma once

#include <string>
#include <utility>
#include <variant>

struct Failure {
    std::string description;
};

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

// For operations that yield nothing but success.
struct Done {};
