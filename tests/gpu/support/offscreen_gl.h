// A hidden SDL window whose OpenGL context is current on the calling thread, for GPU tests.
// Construct one per test suite (SetUpTestSuite) or per test; a machine without a usable display
// fails the test with the reason.
#pragma once

#include <string>

struct SDL_Window;

namespace gpu_test {

class OffscreenGl {
public:
    OffscreenGl(int width = 64, int height = 64);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    bool ok() const { return context_ != nullptr; }
    const std::string& error() const { return error_; }
    void make_current();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::string error_;
};

}  // namespace gpu_test
