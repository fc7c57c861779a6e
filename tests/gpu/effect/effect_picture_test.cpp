// The effect's picture drawn offscreen with the embedded texts at fixed times and sizes: the miss
// band along the top, the logo added over the scene, the fogged scene inside the logo's marks,
// and a picture that depends on nothing but position, time and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "src/embedded_data.h"
#include "tests/gpu/effect/effect_gl.h"
#include "tests/gpu/effect/effect_probe.h"
#include "tests/gpu/effect/effect_reference.h"
#include "tests/support/case_name.h"

namespace {

using effect_test::TexelRect;
using effect_test::Vec4;
namespace ref = effect_reference;

// One dark mark on the white logo, on the left, from near the bottom to just below the band.
const TexelRect kMark{12, 6, 115, 190};

struct PictureCase {
    std::string name;
    int width, height;
    float time;
    double band_middle, band_side;  // the miss band's share of the height, middle and side columns
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

struct Picture {
    int width = 0, height = 0;
    std::vector<float> floats;
    std::vector<std::uint8_t> bytes;
    std::vector<int> traced_band;  // by column

    Vec4 at(int x, int y) const {
        const float* p = &floats[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    const std::uint8_t* byte_at(int x, int y) const {
        return &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

bool is_opaque_black(const Vec4& p) {
    return p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f && p[3] == 1.0f;
}

enum class Under { Mark, White, Edge };

// What the logo gives a pixel: its centre's texture coordinate, filtered linearly from the two
// nearest texels on each axis (every size here magnifies the logo); one texel more either way
// covers the rounding.
Under logo_under(int x, int y, int width, int height) {
    const int s = static_cast<int>(std::floor((x + 0.5) / width * effect_test::kLogoWidth - 0.5));
    const int t = static_cast<int>(std::floor((y + 0.5) / height * effect_test::kLogoHeight - 0.5));
    int marked = 0, texels = 0;
    for (int i = s - 1; i <= s + 2; ++i) {
        for (int j = t - 1; j <= t + 2; ++j) {
            const int wrapped_i = (i + effect_test::kLogoWidth) % effect_test::kLogoWidth;
            const int wrapped_j = (j + effect_test::kLogoHeight) % effect_test::kLogoHeight;
            marked += kMark.contains(wrapped_i, wrapped_j) ? 1 : 0;
            ++texels;
        }
    }
    return marked == texels ? Under::Mark : (marked == 0 ? Under::White : Under::Edge);
}

// Rows from the top whose rays, traced on the processor, meet nothing in 256 steps.
int traced_band(int column, const PictureCase& c) {
    int rows = 0;
    for (int y = c.height - 1; y >= 0; --y, ++rows) {
        const ref::Ray ray = ref::camera_ray(column + 0.5, y + 0.5, c.width, c.height, c.time);
        if (!ref::trace(ray, c.time).miss) break;
    }
    return rows;
}

int drawn_band(const Picture& picture, int column) {
    int rows = 0;
    for (int y = picture.height - 1; y >= 0 && is_opaque_black(picture.at(column, y)); --y) ++rows;
    return rows;
}

class PictureTest : public testing::TestWithParam<PictureCase> {
  protected:
    // What every draw of the suite shares: the program of the embedded texts, the quad, the logo.
    struct Kit {
        Result<gl::Program> effect;
        effect_test::Quad quad;
        gl::Texture2d logo;
    };

    static void SetUpTestSuite() {
        if (!effect_test::shared_context().ok()) return;
        kit_ = std::make_unique<Kit>(
            Kit{effect_test::build_fragment(embedded::effect_fragment_text()), effect_test::Quad(),
                effect_test::make_logo_texture({kMark})});
    }
    static void TearDownTestSuite() { kit_.reset(); }

    void SetUp() override {
        ASSERT_TRUE(effect_test::shared_context().ok()) << effect_test::shared_context().error();
        ASSERT_TRUE(kit_->effect.ok()) << kit_->effect.failure().description;
    }

    static Picture draw(int width, int height, float time, effect_test::TargetFormat format) {
        effect_test::RenderTarget target(width, height, format);
        EXPECT_TRUE(target.complete());
        effect_test::draw_effect(
            kit_->quad, kit_->effect.value(), target,
            {{"iGlobalTime", 1, {time}},
             {"iResolution", 2, {static_cast<float>(width), static_cast<float>(height)}}},
            &kit_->logo);
        Picture picture{width, height, {}, {}, {}};
        if (format == effect_test::TargetFormat::Float) {
            picture.floats = target.read_floats();
        } else {
            picture.bytes = target.read_bytes();
        }
        return picture;
    }

    // The case's picture in floats (unclamped, as the fragment stage writes it) and in bytes
    // (as the window's framebuffer keeps it), drawn once per case.
    static const Picture& picture(const PictureCase& c) {
        static std::map<std::string, Picture> pictures;
        auto found = pictures.find(c.name);
        if (found == pictures.end()) {
            Picture picture = draw(c.width, c.height, c.time, effect_test::TargetFormat::Float);
            picture.bytes = draw(c.width, c.height, c.time, effect_test::TargetFormat::Bytes).bytes;
            for (int x = 0; x < c.width; ++x) picture.traced_band.push_back(traced_band(x, c));
            found = pictures.emplace(c.name, std::move(picture)).first;
        }
        return found->second;
    }

  private:
    static inline std::unique_ptr<Kit> kit_;
};

TEST_P(PictureTest, BandHeightFollowsTheTracedRays) {
    const PictureCase& c = GetParam();
    const Picture& p = picture(c);
    const struct {
        int column;
        double share;
    } columns[] = {{c.width / 2, c.band_middle}, {0, c.band_side}, {c.width - 1, c.band_side}};
    for (const auto& column : columns) {
        const int drawn = drawn_band(p, column.column);
        EXPECT_NEAR(drawn, p.traced_band[column.column], 1) << "column " << column.column;
        EXPECT_NEAR(drawn, column.share * c.height, 2) << "column " << column.column;
    }
}

// The band is drawn over a white logo everywhere (the mark ends below it in the columns that
// cross it), and no logo is added there.
TEST_P(PictureTest, BandIsOpaqueBlackOverWhiteLogo) {
    const PictureCase& c = GetParam();
    const Picture& p = picture(c);
    int over_white = 0;
    for (int x = 0; x < c.width; ++x) {
        // The traced rays may differ from the drawn ones in the last row of the band.
        for (int y = c.height - 1; y > c.height - p.traced_band[x]; --y) {
            ASSERT_TRUE(is_opaque_black(p.at(x, y))) << "pixel " << x << "," << y;
            const std::uint8_t* b = p.byte_at(x, y);
            ASSERT_TRUE(b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 255)
                << "pixel " << x << "," << y;
            over_white += logo_under(x, y, c.width, c.height) == Under::White ? 1 : 0;
        }
    }
    EXPECT_GT(over_white, 4 * c.width);
}

// Below the band the white texel pushes each component to at least 1 and the alpha to exactly
// 1 + 1; the framebuffer clamps that to white. The only exceptions are single misses on the
// sphere's outline: rays that graze the displaced sphere (within 2 + 1.16 of its centre) and use
// up their steps beside it; they stay opaque black like the band.
TEST_P(PictureTest, BelowBandWhiteLogoReadsWhite) {
    const PictureCase& c = GetParam();
    const Picture& p = picture(c);
    int white_pixels = 0, outline_misses = 0;
    for (int x = 0; x < c.width; ++x) {
        for (int y = 0; y < c.height - p.traced_band[x] - 1; ++y) {
            if (logo_under(x, y, c.width, c.height) != Under::White) continue;
            const Vec4 v = p.at(x, y);
            const std::uint8_t* b = p.byte_at(x, y);
            if (is_opaque_black(v)) {
                const ref::Ray ray = ref::camera_ray(x + 0.5, y + 0.5, c.width, c.height, c.time);
                const double along = std::max(-ref::dot(ray.origin, ray.direction), 0.0);
                ASSERT_LT(ref::length(ray.origin + along * ray.direction), 2.0 + 1.16)
                    << "pixel " << x << "," << y;
                ASSERT_TRUE(b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 255);
                ++outline_misses;
                continue;
            }
            ASSERT_TRUE(v[0] >= 1.0f && v[1] >= 1.0f && v[2] >= 1.0f && v[3] == 2.0f)
                << "pixel " << x << "," << y << ": " << v[0] << " " << v[1] << " " << v[2] << " "
                << v[3];
            ASSERT_TRUE(b[0] == 255 && b[1] == 255 && b[2] == 255 && b[3] == 255)
                << "pixel " << x << "," << y;
            ++white_pixels;
        }
    }
    EXPECT_GT(white_pixels, c.width * c.height / 2);
    EXPECT_LT(outline_misses, c.width / 10);
}

// Inside the mark the texel is (0, 0, 0, 1): the pixel is the shaded colour mixed toward
// (0.05, 0.05, 0.05) by 1 - exp(-0.001 t^2), the alpha 2. The shaded colour and t come from the
// text's own functions for the same pixel; the mark's column reaches from t below 6 near the
// bottom to beyond 50 near the top.
TEST_P(PictureTest, InsideMarkShowsFoggedScene) {
    const PictureCase& c = GetParam();
    const Picture& p = picture(c);
    const int column =
        static_cast<int>((kMark.x0 + kMark.x1) / 2.0 / effect_test::kLogoWidth * c.width);
    const effect_test::FragmentProbe scene(R"(void main() {
    vec3 origin;
    vec3 direction;
    getRay(vec2(probeA.x, gl_FragCoord.y), origin, direction);
    vec2 hit = intersect(origin, direction);
    vec3 point = origin + hit.x * direction;
    gl_FragColor = vec4(shade(point, sdfNormal(point), origin, hit.y), hit.x);
})");
    ASSERT_EQ(scene.error(), "");
    const std::vector<Vec4> shaded =
        scene.run(1, c.height,
                  {{"iGlobalTime", 1, {c.time}},
                   {"iResolution", 2, {static_cast<float>(c.width), static_cast<float>(c.height)}},
                   {"probeA", 4, {column + 0.5f}}});
    double nearest = ref::kMaxT, farthest = 0.0;
    int checked = 0;
    for (int y = 0; y < c.height; ++y) {
        if (logo_under(column, y, c.width, c.height) != Under::Mark) continue;
        const Vec4 v = p.at(column, y);
        const double t = shaded[y][3];
        ++checked;
        if (t >= ref::kMaxT) {
            EXPECT_TRUE(is_opaque_black(v)) << "row " << y;
            continue;
        }
        nearest = std::min(nearest, t);
        farthest = std::max(farthest, t);
        const double fog = ref::fog_share(t);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(v[i], shaded[y][i] * (1.0 - fog) + 0.05 * fog, 1e-5)
                << "row " << y << " component " << i << " t " << t;
        }
        EXPECT_EQ(v[3], 2.0f) << "row " << y;
    }
    EXPECT_GT(checked, c.height / 2);
    EXPECT_LT(nearest, 6.0);
    EXPECT_GT(farthest, 50.0);
}

TEST_P(PictureTest, SameInputsGiveSamePixels) {
    const PictureCase& c = GetParam();
    const Picture& first = picture(c);
    draw(c.width / 2, c.height, c.time + 1.0f, effect_test::TargetFormat::Float);
    const Picture again = draw(c.width, c.height, c.time, effect_test::TargetFormat::Float);
    EXPECT_TRUE(first.floats == again.floats);
}

INSTANTIATE_TEST_SUITE_P(
    Picture, PictureTest,
    testing::Values(PictureCase{"SixteenByNineAtTime0", 640, 360, 0.0f, 0.025, 0.036},
                    PictureCase{"SixteenByNineWhileMostDisplaced", 640, 360,
                                static_cast<float>(5 * ref::kPi), 0.025, 0.036},
                    PictureCase{"FourByThreeAtTime2", 640, 480, 2.0f, 0.143, 0.152},
                    PictureCase{"FourByThreeHalfwayRound", 800, 600, 3.3f, 0.143, 0.152}),
    test_support::CaseName{});

}  // namespace
