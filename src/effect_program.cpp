/*
 * Builds the effect program from the embedded texts, ending the program when that build fails, and
 * rebuilds it from the two effect files on each reload. Both builds share one request, so the
 * texts are the only difference between them.
 */
#include "src/effect_program.h"

#include <string>
#include <utility>

#include "platform/files/text_file.h"
#include "src/embedded_data.h"
#include "src/failure_reports.h"
#include "src/quad.h"
#include "src/release_trace.h"

namespace host {

gl::ProgramRequest effect_build_request(std::string_view vertex_text,
                                        std::string_view fragment_text) {
    return gl::ProgramRequest{
        .vertex_text = vertex_text,
        .fragment_text = fragment_text,
        .vertex_binding = Vertex::binding(),
        .output_is_srgb = false,
        .program_sets_point_size = false,
    };
}

gl::Program build_builtin_effect(const gl::Display& display) {
    auto built = gl::Program::build(
        display,
        effect_build_request(embedded::effect_vertex_text(), embedded::effect_fragment_text()));
    // The report never returns, so value() below is reached only with a built program.
    if (!built) report_program_build_failure(built.failure());
    return std::move(built).value();
}

void reload_effect(const gl::Display& display, gl::Program& current) {
    auto vertex = files::read_text_file(effect_vertex_path);
    if (!vertex) return;
    auto fragment = files::read_text_file(effect_fragment_path);
    // The fragment file is read only when the vertex file was; either failure keeps current.
    if (!fragment) return;
    auto built =
        gl::Program::build(display, effect_build_request(vertex.value(), fragment.value()));
    if (!built) return;
    current = std::move(built).value();
    // The program replaced was the main routine's, released as it is at the exit.
    note_release(release_label::effect_program);
}

}  // namespace host
