// Runs pieces of the built-in fragment text on the GPU: the embedded text with only its `main`
// replaced, so that every other function is exactly what the demo draws with. A probe `main`
// reads its inputs from the uniforms `probeA`, `probeB` and `probeC` (and the effect's own
// uniforms) and writes its result to gl_FragColor, which lands unclamped in a float target. Made
// on the test program's display; runs on the test's thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/program.h"
#include "tests/gpu/effect/effect_gl.h"
#include "tests/gpu/effect/effect_reference.h"
#include "tests/gpu/gl/display_fixture.h"

namespace effect_test {

// The one display of a test program, built on first use; its context current on return.
gpu_test::TestDisplay& shared_context();

// The two compile-time switches of the fragment text, as the text spells their values; the
// defaults are the built-in text's own.
struct Switches {
    std::string sdf = "28";
    std::string show_distance_field = "0";
};

// The embedded fragment text with its switches set: only the two lines that define them change.
std::string fragment_text_with_switches(const Switches& switches);

// The embedded fragment text up to its `main`, then `probe_main`.
std::string fragment_text_with_main(std::string_view probe_main, const Switches& switches = {});

class FragmentProbe {
  public:
    explicit FragmentProbe(std::string_view probe_main, const Switches& switches = {});
    bool context_ok() const { return context_->ok(); }
    const std::string& error() const { return error_; }

    // One pixel a result: a width x height float target, rows from the bottom.
    std::vector<Vec4> run(int width, int height, const std::vector<Uniform>& uniforms) const;
    // A single pixel with the time and the probe inputs.
    Vec4 evaluate(float time, Vec4 a, Vec4 b = {}, Vec4 c = {}) const;

  private:
    gpu_test::TestDisplay* context_ = &shared_context();  // current before any GL name is made
    Quad quad_;
    std::optional<gl::Program> program_;  // none when the build failed
    std::string error_;
};

// The probe of a main and switches, built on first use and kept until the test program ends, so
// that the cases of a table share one build.
const FragmentProbe& cached_probe(std::string_view probe_main, const Switches& switches = {});

// The 32 occlusion sample lengths and direction pairs as this GPU's hash gives them (their last
// bits differ from the processor's, see effect_reference.h). When the probe that reads them does
// not build, the calling test fails and every sample is zero.
const effect_reference::OcclusionSamples& occlusion_samples_on_gpu();

}  // namespace effect_test
