// The music as the mixer takes it: the decoder's 16-bit samples converted to 32-bit floating
// point in the mix format. Where a chained stream's link comes in a format of its own, the
// conversion of the link before is played out and one for the new format takes its place, each
// given the music across the join (join_context.h). Made on the main thread by the append;
// decoded, converted and mixed on the audio thread.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/audio/format_conversion.h"
#include "platform/audio/join_context.h"
#include "platform/audio/mix_format.h"
#include "platform/decode/music_decoder.h"
#include "platform/result.h"

namespace audio {

class ConvertedMusic {
  public:
    // Fails when SDL cannot convert from the music's stated format.
    static Result<ConvertedMusic> wrap(decode::MusicDecoder music, MixFormat mix);

    // Adds the next frame_count frames of the music into mix (frame_count * mix channels
    // values), decoding as much as that needs. False once the music has given all it has.
    // scratch is the mixer's, reused from call to call.
    bool mix_into(float* mix, std::size_t frame_count, std::vector<float>& scratch);

  private:
    ConvertedMusic(decode::MusicDecoder music, MixFormat mix, FormatConversion conversion);
    // The conversion for the format of the music's next frames, in place of the played-out one.
    bool convert_next_link();

    decode::MusicDecoder music_;
    MixFormat mix_;
    FormatConversion conversion_;
    JoinContext join_;
    bool music_ended_ = false;
};

}  // namespace audio
