// The least that can draw the demo's picture, in plain OpenGL: one program of the same built-in
// texts, the quad in buffers and a vertex array of its own, and per frame glUseProgram, three
// glUniform calls and one glDrawElements (the caller swaps). It is the yardstick that the host's
// own frame is measured against, so it keeps nothing but what the picture needs.
// Main thread, on the OpenGL context that is current when it is made.
#pragma once

#include <optional>
#include <string>

namespace bench {

class BaselineDraw {
  public:
    // Compiles and links the built-in texts and uploads the quad; the reason on failure.
    static std::optional<BaselineDraw> make(std::string& failure);

    BaselineDraw(BaselineDraw&& other) noexcept;
    BaselineDraw& operator=(BaselineDraw&&) = delete;
    BaselineDraw(const BaselineDraw&) = delete;
    BaselineDraw& operator=(const BaselineDraw&) = delete;
    ~BaselineDraw();

    // The state that stays for a run of frames: the vertex array, and texture on unit 0
    // (0 for none, which samples as black).
    void bind(unsigned int texture) const;
    void draw(float global_time, float width, float height) const;

  private:
    BaselineDraw() = default;

    unsigned int program_ = 0;
    unsigned int vertex_array_ = 0;
    unsigned int vertices_ = 0;
    unsigned int indices_ = 0;
    int tex_ = -1;
    int global_time_ = -1;
    int resolution_ = -1;
};

}  // namespace bench
