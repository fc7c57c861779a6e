// The music on either side of a join where a chained stream's next link brings a format of its
// own, for the links' resamplers: the playing link's last frames, kept as they are read, and the
// next link's first frames, read ahead at the join, each brought roughly into the other link's
// format. A resampler that meets silence beyond a link's ends filters the link as if the music
// stopped there, which on a crest of the wave is a click many times the wave's own step; given
// the music that goes on, it filters the join as it filters every other frame. Only what the
// context does through the filter to the link's own frames is kept, so a rough conversion is
// close enough: channels by SDL, rate by linear interpolation. Made on the main thread by the
// append; used on the audio thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/decode/music_decoder.h"
#include "platform/decode/sample_format.h"

namespace audio {

class JoinContext {
  public:
    JoinContext(decode::SampleFormat link, std::uint32_t mix_rate);

    // The playing link's frames as they are read: its last ones lead the next link in.
    void keep(const std::int16_t* frames, std::size_t frame_count);

    // At the playing link's end, where the music goes on in another format: reads the next
    // link's first frames, which are given to it first, and yields them roughly in the playing
    // link's format, to follow its last frame.
    std::span<const std::int16_t> read_ahead(decode::MusicDecoder& music);
    // Up to frame_count of the frames read ahead that are still to be given, to a link of
    // their format only.
    std::size_t give_read_ahead(decode::SampleFormat link, std::int16_t* into,
                                std::size_t frame_count);

    // The format of the link after the playing one: that of the frames read ahead, if any.
    decode::SampleFormat next_format(decode::MusicDecoder& music) const;
    // The next link becomes the playing one. Yields the last frames of the link before roughly
    // in the next one's format, to go ahead of its first frame.
    std::span<const std::int16_t> begin_link(decode::SampleFormat next);

  private:
    void start(decode::SampleFormat link);

    std::uint32_t mix_rate_;
    decode::SampleFormat link_;
    std::vector<std::int16_t> tail_;  // the playing link's last frames, the oldest first
    std::size_t tail_frames_ = 0;
    std::size_t tail_room_ = 0;
    std::optional<decode::SampleFormat> ahead_format_;
    std::vector<std::int16_t> ahead_;  // the next link's first frames, once read ahead
    std::size_t ahead_frames_ = 0;
    std::size_t ahead_given_ = 0;
    std::vector<std::int16_t> context_;  // what read_ahead or begin_link yielded last
};

}  // namespace audio
