/*
 * Builds probe programs out of the embedded fragment text. Two of its #define lines can be
 * rewritten by switches, and everything from the last "void main()" on is replaced by three probe
 * uniforms and a caller's own main. FragmentProbe compiles that text once; run draws it into a
 * float target and returns one Vec4 per pixel, and evaluate is a one-pixel run. cached_probe keeps
 * one probe per switches-and-main key for the rest of the program, and occlusion_samples_on_gpu
 * reads the text's hash values back once through a probe.
 */
#include "tests/gpu/effect/effect_probe.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>

#include "src/embedded_data.h"

namespace effect_test {

gpu_test::TestDisplay& shared_context() { return gpu_test::program_display(); }

namespace {

// One whole line of the text's CR LF lines; a text without that line stays as it is.
void replace_line(std::string& text, std::string_view line, const std::string& replacement) {
    // The CR LF on both sides makes only a whole line match, so "#define SDF 28" cannot hit a
    // longer line such as "#define SDF 280".
    const std::string whole = "\r\n" + std::string(line) + "\r\n";
    const std::size_t at = text.find(whole);
    // Replacing from at + 2 for the line's length leaves both line breaks in place.
    if (at != std::string::npos) text.replace(at + 2, line.size(), replacement);
}

}  // namespace

std::string fragment_text_with_switches(const Switches& switches) {
    std::string text(embedded::effect_fragment_text());
    replace_line(text, "#define SDF 28", "#define SDF " + switches.sdf);
    replace_line(text, "#define SHOW_DISTANCE_FIELD 0",
                 "#define SHOW_DISTANCE_FIELD " + switches.show_distance_field);
    return text;
}

std::string fragment_text_with_main(std::string_view probe_main, const Switches& switches) {
    const std::string full = fragment_text_with_switches(switches);
    const std::string_view text = full;
    // The cut keeps the newline before main (main_line + 1), so the probe uniforms start on a
    // fresh line; a text without main is kept whole.
    const std::size_t main_line = text.rfind("\nvoid main()");
    std::string probe(
        text.substr(0, main_line == std::string_view::npos ? text.size() : main_line + 1));
    probe += "uniform vec4 probeA;\r\nuniform vec4 probeB;\r\nuniform vec4 probeC;\r\n";
    probe += probe_main;
    return probe;
}

FragmentProbe::FragmentProbe(std::string_view probe_main, const Switches& switches) {
    auto built = build_fragment(fragment_text_with_main(probe_main, switches));
    if (built) {
        program_.emplace(std::move(built).value());
    } else {
        error_ = built.failure().description;
    }
}

std::vector<Vec4> FragmentProbe::run(int width, int height,
                                     const std::vector<Uniform>& uniforms) const {
    std::vector<Vec4> pixels(static_cast<std::size_t>(width) * height);
    // A probe that does not build says so through error(); its pixels stay zero.
    if (!program_) return pixels;
    RenderTarget target(width, height, TargetFormat::Float);
    draw_effect(quad_, *program_, target, uniforms, nullptr);
    const std::vector<float> floats = target.read_floats();
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The target is read back as RGBA floats pixel after pixel, so pixel i's components start
        // at 4 * i.
        pixels[i] = {floats[4 * i], floats[4 * i + 1], floats[4 * i + 2], floats[4 * i + 3]};
    }
    return pixels;
}

Vec4 FragmentProbe::evaluate(float time, Vec4 a, Vec4 b, Vec4 c) const {
    return run(1, 1,
               {{"iGlobalTime", 1, {time}},
                {"iResolution", 2, {1.0f, 1.0f}},
                {"probeA", 4, a},
                {"probeB", 4, b},
                {"probeC", 4, c}})[0];
}

const FragmentProbe& cached_probe(std::string_view probe_main, const Switches& switches) {
    // The context comes first, so that it outlives the programs kept here.
    shared_context();
    static std::map<std::string, std::unique_ptr<FragmentProbe>> probes;
    // Both switches are in the key, so one main built with different switches gets a program of
    // its own.
    const std::string key =
        switches.sdf + "\n" + switches.show_distance_field + "\n" + std::string(probe_main);
    auto found = probes.find(key);
    if (found == probes.end()) {
        // Probes are never removed, so each reference handed out stays valid.
        found = probes.emplace(key, std::make_unique<FragmentProbe>(probe_main, switches)).first;
    }
    return *found->second;
}

const effect_reference::OcclusionSamples& occlusion_samples_on_gpu() {
    static const effect_reference::OcclusionSamples samples = [] {
        const FragmentProbe probe(R"(void main() {
    float l = hash(floor(gl_FragCoord.x)) * 4.;
    gl_FragColor = vec4(l, hash(l + 1.), hash(l + 2.), 0.0);
})");
        effect_reference::OcclusionSamples gpu{};
        // All-zero samples would let a test that reads them pass or fail for the wrong reason;
        // the first test to ask reports why there are none.
        if (!probe.error().empty()) {
            ADD_FAILURE() << "the hash probe does not build: " << probe.error();
            return gpu;
        }
        // In a 32-wide row, pixel i has gl_FragCoord.x = i + 0.5, which floors to i. Sample i is
        // then hash(i) * 4 followed by two hashes of that value.
        const auto pixels = probe.run(32, 1, {});
        for (std::size_t i = 0; i < gpu.size(); ++i) {
            gpu[i] = {pixels[i][0], pixels[i][1], pixels[i][2]};
        }
        return gpu;
    }();
    return samples;
}

}  // namespace effect_test
