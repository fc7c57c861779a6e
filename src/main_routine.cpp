#include "src/main_routine.h"

#include <utility>

#include "platform/clock/wall_clock.h"
#include "src/effect_program.h"
#include "src/elapsed_time.h"
#include "src/frame_loop.h"
#include "src/graphics_stages.h"
#include "src/music_stage.h"
#include "src/progress.h"

namespace host {

// The objects are locals in the order of their making, so that the exit, and a failure on its
// way out, release them newest first with no code of their own.
void main_routine() {
    print_progress(progress::init);

    print_progress(progress::audio);
    audio::OutputDevice device = take_output_device();
    audio::PlaybackQueue queue = open_playback_queue(device);
    decode::MusicDecoder music = open_music();

    print_progress(progress::gfx);
    shell::WindowRequest request = make_window_request();

    print_progress(progress::display);
    gl::Display display = build_display(std::move(request));

    print_progress(progress::textures);
    gl::Texture2d logo = make_logo_texture(display);

    print_progress(progress::buffers);
    gl::VertexBuffer vertices = make_vertex_buffer(display);
    gl::IndexBuffer indices = make_index_buffer(display);

    print_progress(progress::shaders);
    gl::Program effect = build_builtin_effect(display);

    print_progress(progress::dimensions);
    const StoredResolution resolution = display.framebuffer_size();

    print_progress(progress::start);
    const wall_clock::Time start = wall_clock::now();
    start_music(queue, std::move(music));

    print_progress(progress::mainloop);
    run_frame_loop(FrameLoopObjects{display, logo, vertices, indices, effect}, resolution,
                   whole_milliseconds(start));
}

}  // namespace host
