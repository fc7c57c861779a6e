// ondrel_bench_startup_baseline: the least start-up that shows the demo's picture, against which
// the demo's start-up and its resident memory are measured: an SDL window of the demo's size and
// pixel format with its OpenGL context, the built-in texts compiled and linked, and frames drawn
// as the frame benchmark's baseline draws them, for the given seconds after the first one. Plays
// no sound, decodes no logo (its "tex" samples as black) and reads no file.
// Main thread only.
//
//   ondrel_bench_startup_baseline SECONDS [--mipmapped-logo]
//       --mipmapped-logo: "tex" samples a texture of the logo's size and format instead, its
//       levels made by OpenGL's mipmap generation as the demo's are (its texels are grey).
#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/baseline_draw.h"

namespace {

// The attributes that the demo's window request comes to on this shell: 8 bits a colour, 8 of
// alpha, 24 of depth, 8 of stencil, double-buffered, accelerated, no multisampling, no sRGB.
void set_demo_attributes() {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_ACCELERATED_VISUAL, 1);
}

// A grey texture of the logo's size and upload format with its full chain of levels, the
// texture parameters the demo's logo has.
GLuint make_mipmapped_logo() {
    constexpr int width = 575, height = 200;
    const std::vector<unsigned char> texels(std::size_t{width} * height * 4, 128);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexStorage2D(GL_TEXTURE_2D, 10, GL_RGBA8, width, height);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                    texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    return texture;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "ondrel_bench_startup_baseline: %s: %s\n", what.c_str(), SDL_GetError());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool mipmapped_logo = argc == 3 && std::string(argv[2]) == "--mipmapped-logo";
    if (argc != 2 && !mipmapped_logo) {
        std::fprintf(stderr, "usage: %s SECONDS [--mipmapped-logo]\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("video");
    set_demo_attributes();
    SDL_Window* window =
        SDL_CreateWindow("ondrel bench baseline", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                         800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (window == nullptr) return fail("window");
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) return fail("context");
    SDL_GL_SetSwapInterval(1);

    int width = 0, height = 0;
    {
        std::string failure;
        std::optional<bench::BaselineDraw> draw = bench::BaselineDraw::make(failure);
        if (!draw) {
            std::fprintf(stderr, "ondrel_bench_startup_baseline: %s\n", failure.c_str());
            return 1;
        }
        SDL_GL_GetDrawableSize(window, &width, &height);
        draw->bind(mipmapped_logo ? make_mipmapped_logo() : 0);
        const auto start = std::chrono::steady_clock::now();
        double elapsed = 0.0;
        do {
            draw->draw(static_cast<float>(elapsed), static_cast<float>(width),
                       static_cast<float>(height));
            SDL_GL_SwapWindow(window);
            elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } while (elapsed < seconds);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
