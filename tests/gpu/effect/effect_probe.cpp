#include "tests/gpu/effect/effect_probe.h"

#include "src/embedded_data.h"

namespace effect_test {

gpu_test::OffscreenGl& shared_context() {
    static gpu_test::OffscreenGl context;
    context.make_current();
    return context;
}

std::string fragment_text_with_main(std::string_view probe_main) {
    const std::string_view text = embedded::effect_fragment_text();
    const std::size_t main_line = text.rfind("\nvoid main()");
    std::string probe(
        text.substr(0, main_line == std::string_view::npos ? text.size() : main_line + 1));
    probe += "uniform vec4 probeA;\r\nuniform vec4 probeB;\r\nuniform vec4 probeC;\r\n";
    probe += probe_main;
    return probe;
}

FragmentProbe::FragmentProbe(std::string_view probe_main) {
    BuiltProgram built =
        build_program(embedded::effect_vertex_text(), fragment_text_with_main(probe_main));
    program_ = std::move(built.program);
    error_ = std::move(built.error);
}

std::vector<Vec4> FragmentProbe::run(int width, int height,
                                     const std::vector<Uniform>& uniforms) const {
    RenderTarget target(width, height, TargetFormat::Float);
    draw_effect(quad_, program_.get(), target, uniforms, 0);
    const std::vector<float> floats = target.read_floats();
    std::vector<Vec4> pixels(floats.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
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

}  // namespace effect_test
