// Release trace: lets a test build of the demo observe the order in which the main routine's
// objects are released. The host's holders (held.h) note each release here under the object's
// label; the note goes nowhere unless a test's entry point has switched the trace on.
// Writes through the files layer's whole write. Main thread only.
#pragma once

namespace host {

// The labels by which the trace knows the objects, one line each.
namespace release_label {
inline constexpr const char* output_device = "output device handle";
inline constexpr const char* playback_queue = "playback queue";
inline constexpr const char* music_decoder = "music decoder";
inline constexpr const char* display = "display";
inline constexpr const char* logo_texture = "logo texture";
inline constexpr const char* vertex_buffer = "vertex buffer";
inline constexpr const char* index_buffer = "index buffer";
inline constexpr const char* effect_program = "effect program";
inline constexpr const char* frame = "frame";
}  // namespace release_label

// Switches the trace on: every later note is written as one line to fd; -1 switches it off.
void enable_release_trace(int fd);

// Notes that the labelled object has just been released.
void note_release(const char* label);

}  // namespace host
