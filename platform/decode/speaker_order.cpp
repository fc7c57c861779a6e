/*
 * Maps a file's named speakers onto the first of SDL's layouts, tried by rising channel count,
 * that holds each of them at most once, recording for each engine channel the file channel that
 * feeds it, or silence. put_in_order then copies samples frame by frame through that table, and
 * keeps_file_order lets a caller skip the copy when the table is the identity.
 */
#include "platform/decode/speaker_order.h"

#include <algorithm>

namespace decode {
namespace {

// Marks an engine channel that no file channel feeds; put_in_order writes 0 there.
constexpr std::int8_t silent = -1;

struct Layout {
    std::uint16_t channels;
    std::array<Speaker, max_channels> speakers;
};

// SDL's layouts by their channel count, smallest first. SDL's 5.1 takes its last two channels for
// either the rear or the side pair. A mono channel is the centre, which SDL spreads over both
// fronts.
using enum Speaker;
// The first layout that holds every speaker wins, so 3.0 (FL, FR, FC) passes over the 3- to
// 5-channel layouts, which lack FC, and lands in the rear 5.1 with its LFE and back pair silent.
constexpr Layout sdl_layouts[] = {
    {1, {front_centre}},
    {2, {front_left, front_right}},
    {3, {front_left, front_right, low_frequency}},
    {4, {front_left, front_right, back_left, back_right}},
    {5, {front_left, front_right, low_frequency, back_left, back_right}},
    {6, {front_left, front_right, front_centre, low_frequency, back_left, back_right}},
    {6, {front_left, front_right, front_centre, low_frequency, side_left, side_right}},
    {7, {front_left, front_right, front_centre, low_frequency, back_centre, side_left, side_right}},
    {8,
     {front_left, front_right, front_centre, low_frequency, back_left, back_right, side_left,
      side_right}},
};

}  // namespace

SpeakerOrder own_order(std::uint16_t channels) {
    // Identity table: engine channel c takes file channel c.
    SpeakerOrder own{channels, channels, {}};
    for (std::uint16_t c = 0; c < channels; ++c) own.from[c] = static_cast<std::int8_t>(c);
    return own;
}

SpeakerOrder speaker_order(std::span<const Speaker> speakers) {
    const auto file_channels = static_cast<std::uint16_t>(speakers.size());
    for (const Layout& layout : sdl_layouts) {
        SpeakerOrder order{file_channels, layout.channels, {}};
        // Every slot starts silent, so unclaimed slots stay silent and a speaker already claimed
        // can be detected.
        order.from.fill(silent);
        const auto end = layout.speakers.begin() + layout.channels;
        bool holds = true;
        for (std::uint16_t c = 0; c < file_channels && holds; ++c) {
            const auto place = std::find(layout.speakers.begin(), end, speakers[c]);
            const auto slot = static_cast<std::size_t>(place - layout.speakers.begin());
            // A speaker missing from this layout, or named by a second file channel, rejects the
            // layout and the next one is tried.
            holds = place != end && order.from[slot] == silent;
            if (holds) order.from[slot] = static_cast<std::int8_t>(c);
        }
        if (holds) return order;
    }
    // No layout holds them, so the channels pass through in file order.
    return own_order(file_channels);
}

bool keeps_file_order(const SpeakerOrder& order) {
    if (order.channels != order.file_channels) return false;
    for (std::uint16_t c = 0; c < order.channels; ++c) {
        if (order.from[c] != c) return false;
    }
    return true;
}

void put_in_order(const SpeakerOrder& order, const std::int16_t* from, std::size_t frame_count,
                  std::int16_t* into) {
    for (std::size_t frame = 0; frame < frame_count; ++frame) {
        for (std::size_t c = 0; c < order.channels; ++c) {
            const std::int8_t source = order.from[c];
            into[c] = source == silent ? std::int16_t{0} : from[source];
        }
        // Source and destination move on by their own widths, which differ when the layout adds
        // silent channels: 3 file channels give 6 engine ones for 3.0.
        from += order.file_channels;
        into += order.channels;
    }
}

}  // namespace decode
