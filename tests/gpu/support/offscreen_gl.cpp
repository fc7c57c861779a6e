/*
 * Opens SDL's video subsystem, then a hidden double-buffered window with eight bits per colour
 * channel, then an OpenGL context for it. A failing step stores its reason in error_ and stops
 * there, so ok() tells whether a context exists. The destructor releases what was made, and
 * make_current does nothing without a context.
 */
#include "tests/gpu/support/offscreen_gl.h"

#include <SDL.h>

namespace gpu_test {

OffscreenGl::OffscreenGl(int width, int height) {
    // Keeps SDL from installing its own signal handlers in the test process.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("SDL video: ") + SDL_GetError();
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("gpu test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width,
                               height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) {
        error_ = std::string("SDL window: ") + SDL_GetError();
        return;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) error_ = std::string("SDL GL context: ") + SDL_GetError();
}

OffscreenGl::~OffscreenGl() {
    if (context_ != nullptr) SDL_GL_DeleteContext(context_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void OffscreenGl::make_current() {
    if (context_ != nullptr) SDL_GL_MakeCurrent(window_, context_);
}

}  // namespace gpu_test
