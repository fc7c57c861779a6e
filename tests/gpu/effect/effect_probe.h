// Runs pieces of the built-in fragment text on the GPU: the embedded text with only its `main`
// replaced, so that every other function is exactly what the demo draws with. A probe `main`
// reads its inputs from the uniforms `probeA`, `probeB` and `probeC` (and the effect's own
// uniforms) and writes its result to gl_FragColor, which lands unclamped in a float target. Needs a
// current GL context; runs on the test's thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/gpu/effect/effect_gl.h"
#include "tests/gpu/support/offscreen_gl.h"

namespace effect_test {

// The one GL context of a test program, made on first use.
gpu_test::OffscreenGl& shared_context();

// The embedded fragment text up to its `main`, then `probe_main`.
std::string fragment_text_with_main(std::string_view probe_main);

class FragmentProbe {
  public:
    explicit FragmentProbe(std::string_view probe_main);
    bool context_ok() const { return context_->ok(); }
    const std::string& error() const { return error_; }

    // One pixel a result: a width x height float target, rows from the bottom.
    std::vector<Vec4> run(int width, int height, const std::vector<Uniform>& uniforms) const;
    // A single pixel with the time and the probe inputs.
    Vec4 evaluate(float time, Vec4 a, Vec4 b = {}, Vec4 c = {}) const;

  private:
    gpu_test::OffscreenGl* context_ = &shared_context();  // current before any GL name is made
    Quad quad_;
    ProgramName program_;
    std::string error_;
};

}  // namespace effect_test
