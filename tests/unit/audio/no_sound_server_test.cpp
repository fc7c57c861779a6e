// Runs where no sound server answers (CTest points PULSE_SERVER at a socket that does not exist).
#include <gtest/gtest.h>

#include "platform/audio/audio_engine.h"
#include "platform/audio/mix_format.h"
#include "tests/support/case_name.h"
#include "tests/unit/support/sound_fixtures.h"

namespace {

using test_support::CaseName;

// Asked twice: the second lookup must find nothing and print nothing either.
TEST(NoSoundServer, NoDefaultDeviceAndNothingOnStandardError) {
    sound_fixtures::StderrCapture capture;
    const bool first = audio::OutputDevice::default_device().has_value();
    const bool again = audio::OutputDevice::default_device().has_value();
    const std::string written = capture.finish();
    EXPECT_FALSE(first);
    EXPECT_FALSE(again);
    EXPECT_EQ(written, "");
}

// One row of the table: name becomes the case's name, and mixed is whether check_mix_format should
// accept the format.
struct Format {
    const char* name;
    int channels;
    int sample_rate;
    bool mixed;
};

class MixFormatCheck : public testing::TestWithParam<Format> {};

// An accepted format must come back unchanged, with the rate as unsigned; a refused one must name
// both values in its description.
TEST_P(MixFormatCheck, MixesOnlyWhatSdlConverts) {
    const Format& f = GetParam();
    auto checked = audio::check_mix_format(f.channels, f.sample_rate);
    // ASSERT rather than EXPECT, so value() or failure() is read only on the branch the result
    // actually holds.
    ASSERT_EQ(checked.ok(), f.mixed);
    if (f.mixed) {
        EXPECT_EQ(checked.value().channels, f.channels);
        EXPECT_EQ(checked.value().sample_rate, static_cast<std::uint32_t>(f.sample_rate));
    } else {
        EXPECT_EQ(checked.failure().description,
                  "unsupported mix format: " + std::to_string(f.channels) + " channels at " +
                      std::to_string(f.sample_rate) + " Hz");
    }
}

// Rows probe either side of the limits: 1 and 8 channels and rates 8000 and 192000 are accepted,
// while 0, 9 and negative channel counts and rates of 0, below 0 and 384001 are refused.
INSTANTIATE_TEST_SUITE_P(, MixFormatCheck,
                         testing::Values(Format{"stereo_48000", 2, 48000, true},
                                         Format{"mono_8000", 1, 8000, true},
                                         Format{"eight_channels_the_most", 8, 192000, true},
                                         Format{"zero_channels", 0, 48000, false},
                                         Format{"nine_channels", 9, 48000, false},
                                         Format{"negative_channels", -2, 48000, false},
                                         Format{"zero_rate", 2, 0, false},
                                         Format{"negative_rate", 2, -44100, false},
                                         Format{"rate_past_the_limit", 2, 384001, false}),
                         CaseName{});

}  // namespace
