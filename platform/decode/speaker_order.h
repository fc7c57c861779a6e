// Puts the channels of a decoded frame in the order that the engine, like SDL, takes them: FL FR
// FC LFE, then the rear and side ones, in the smallest of SDL's layouts that holds the speakers
// the file's channels name. Both decoders name each channel's speaker (Vorbis by its channel
// count, WAV by its channel mask or its default order) and leave the rest to this. Any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/decode/sample_format.h"

namespace decode {

enum class Speaker : std::uint8_t {
    front_left,
    front_right,
    front_centre,
    low_frequency,
    back_left,
    back_right,
    back_centre,
    side_left,
    side_right,
    // One that none of SDL's layouts has: left or right of centre, above, or none named.
    unplaced,
};

// Where each channel of a frame in the engine's order takes its sample from in a file's frame.
struct SpeakerOrder {
    std::uint16_t file_channels = 1;
    std::uint16_t channels = 1;  // in the engine's order
    std::array<std::int8_t, max_channels> from{};
};

// The file's own order kept: SDL takes the channels by their count.
SpeakerOrder own_order(std::uint16_t channels);

// Each channel into the place of the speaker it names, in the smallest of SDL's layouts that
// holds them all, the layout's other speakers silent: SDL has no layout for 3.0 or 5.0, so those
// come as 5.1. Where no layout holds them (a speaker that SDL has no place for, or one named
// twice), the file's own order.
SpeakerOrder speaker_order(std::span<const Speaker> speakers);

// Whether the order moves no channel, so that a frame may be taken as the file gives it.
bool keeps_file_order(const SpeakerOrder& order);

// frame_count frames from a file's order into the engine's.
void put_in_order(const SpeakerOrder& order, const std::int16_t* from, std::size_t frame_count,
                  std::int16_t* into);

}  // namespace decode
