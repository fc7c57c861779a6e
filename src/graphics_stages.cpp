/*
 * Builds the start-up's graphics objects: a window request with vertical sync, the display made
 * from that request, and then the logo texture and the quad's two buffers, which are all made on
 * that display. Each step checks its result and passes any failure to a report before it takes the
 * value.
 */
#include "src/graphics_stages.h"

#include <span>
#include <utility>

#include "platform/image/png_image.h"
#include "src/embedded_data.h"
#include "src/failure_reports.h"
#include "src/quad.h"

namespace host {

shell::WindowRequest make_window_request() {
    shell::WindowRequest request = shell::new_window_request();
    shell::set_vertical_sync(request, true);
    return request;
}

gl::Display build_display(shell::WindowRequest request) {
    auto display = gl::Display::build(std::move(request), gl::DebugOutput::off);
    if (!display) report_step_failure(step_message::display, display.failure());
    return std::move(display).value();
}

gl::Texture2d make_logo_texture(const gl::Display& display) {
    gl::RawImage2d upload;
    {
        // Each pixel buffer goes as soon as the next step has its own.
        auto decoded = image::load_png(embedded::logo_png());
        if (!decoded) report_failed_result(decoded.failure());
        image::DecodedImage rgba = image::to_rgba(decoded.value());
        // Replacing the result with an empty Failure drops the decoded image, now that rgba holds
        // the converted pixels.
        decoded = Failure{};
        upload = gl::RawImage2d::from_rgba_reversed(rgba.samples, rgba.width, rgba.height);
    }
    auto texture = gl::Texture2d::create(display, upload);
    if (!texture) report_failed_result(texture.failure());
    return std::move(texture).value();
}

gl::VertexBuffer make_vertex_buffer(const gl::Display& display) {
    // The four 16-byte corners of quad_vertices, 64 bytes in all.
    auto buffer = gl::VertexBuffer::create(display, std::span<const Vertex>(quad_vertices));
    if (!buffer) report_step_failure(step_message::positions, buffer.failure());
    return std::move(buffer).value();
}

gl::IndexBuffer make_index_buffer(const gl::Display& display) {
    // Six indices read as a triangle list: triangles 0-1-2 and 0-2-3 together cover the quad.
    auto buffer = gl::IndexBuffer::create(display, gl::PrimitiveType::triangle_list,
                                          std::span<const std::uint16_t>(quad_indices));
    if (!buffer) report_step_failure(step_message::indices, buffer.failure());
    return std::move(buffer).value();
}

}  // namespace host
