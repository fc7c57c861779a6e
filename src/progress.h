// The ten progress lines of the start-up, each written whole before its stage begins.
#pragma once

namespace host {

namespace progress {
inline constexpr const char* init = "init demo\n";
inline constexpr const char* audio = "- audio\n";
inline constexpr const char* gfx = "- gfx\n";
inline constexpr const char* display = "-- display\n";
inline constexpr const char* textures = "-- textures\n";
inline constexpr const char* buffers = "-- buffers & indices\n";
inline constexpr const char* shaders = "-- shaders\n";
inline constexpr const char* dimensions = "-- get dimensions\n";
inline constexpr const char* start = "- start\n";
inline constexpr const char* mainloop = "- mainloop\n";
}  // namespace progress

// Writes the line; a refused write ends the program.
void print_progress(const char* line);

}  // namespace host
