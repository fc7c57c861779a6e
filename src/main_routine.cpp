#include "src/main_routine.h"

#include <utility>

#include "platform/clock/wall_clock.h"
#include "src/effect_program.h"
#include "src/elapsed_time.h"
#include "src/frame_loop.h"
#include "src/graphics_stages.h"
#include "src/held.h"
#include "src/music_stage.h"
#include "src/progress.h"

namespace host {

// The objects are locals in the order of their making, so that the exit, and a failure on its
// way out, release them newest first with no code of their own.
void main_routine() {
    print_progress(progress::init);

    print_progress(progress::audio);
    Held device(release_label::output_device, take_output_device());
    Held queue(release_label::playback_queue, open_playback_queue(*device));
    Held music(release_label::music_decoder, open_music());

    print_progress(progress::gfx);
    shell::WindowRequest request = make_window_request();

    print_progress(progress::display);
    Held display(release_label::display, build_display(std::move(request)));

    print_progress(progress::textures);
    Held logo(release_label::logo_texture, make_logo_texture(*display));

    print_progress(progress::buffers);
    Held vertices(release_label::vertex_buffer, make_vertex_buffer(*display));
    Held indices(release_label::index_buffer, make_index_buffer(*display));

    print_progress(progress::shaders);
    Held effect(release_label::effect_program, build_builtin_effect(*display));

    print_progress(progress::dimensions);
    const StoredResolution resolution = display->framebuffer_size();

    print_progress(progress::start);
    const wall_clock::Time start = wall_clock::now();
    // The queue owns the music from here on and lets it go on the audio thread when it ends.
    start_music(*queue, std::move(music).hand_over());

    print_progress(progress::mainloop);
    run_frame_loop(FrameLoopObjects{*display, *logo, *vertices, *indices, *effect}, resolution,
                   whole_milliseconds(start));
}

}  // namespace host
