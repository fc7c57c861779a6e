// The demo on contexts that pass the capability check while lacking what newer contexts have,
// made with Mesa's overrides: where the context's GLSL takes the built-in effect, the demo shows
// the logo and ends with status 0 on close; where it does not, the demo ends with the
// "building program" report and status 101. Never an abort inside the GL loader.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/failure_report.h"
#include "tests/e2e/support/logo_image.h"
#include "tests/support/case_name.h"

namespace reliability {
namespace {

enum class Outcome {
    draws,            // the logo shows, and the close ends the demo with status 0
    fails_the_build,  // "building program" and status 101
};

struct ContextCase {
    const char* name;
    const char* gl_version;
    const char* glsl_version;
    // Taking away one of the extensions that Mesa always has takes all of them off the list,
    // GL_ARB_vertex_array_object and GL_ARB_sampler_objects among them.
    const char* taken_away;
    Outcome outcome;
};

const ContextCase context_cases[] = {
    {"SamplerObjectsAbsentBeforeThreeThree", "3.2", "150", "-GL_ARB_sampler_objects",
     Outcome::draws},
    {"VertexArrayObjectsAbsentBeforeThreeZero", "2.1", "150", "-GL_ARB_vertex_array_object",
     Outcome::draws},
    {"ShadersThroughTheArbExtensionsAloneBeforeTwoZero", "1.5", "150", "", Outcome::draws},
    {"GlslBelowOneFiftyWithTheArbExtensionsAloneRefusesTheBuiltInEffect", "1.5", "110", "",
     Outcome::fails_the_build},
};

void PrintTo(const ContextCase& c, std::ostream* out) { *out << c.name; }

// Mesa prints a line on standard output for every extension that the override names but cannot
// take away from the driver itself; it is the driver's, not the demo's.
std::string without_override_warnings(const std::string& output) {
    std::istringstream lines(output);
    std::string kept, line;
    while (std::getline(lines, line)) {
        if (line.starts_with("Warning: extension '") && line.ends_with("' cannot be disabled")) {
            continue;
        }
        kept += line + "\n";
    }
    return kept;
}

class DemoOnALesserContext : public ::testing::TestWithParam<ContextCase> {};

TEST_P(DemoOnALesserContext, DrawsOrRefusesTheEffectButNeverAborts) {
    const ContextCase& c = GetParam();
    e2e::DemoRun run({.files = {{"music.ogg", e2e::quiet_music()}},
                      .environment = {{"MESA_GL_VERSION_OVERRIDE", c.gl_version},
                                      {"MESA_GLSL_VERSION_OVERRIDE", c.glsl_version},
                                      {"MESA_EXTENSION_OVERRIDE", c.taken_away}}});
    if (c.outcome == Outcome::fails_the_build) {
        EXPECT_TRUE(e2e::ended_with(run.wait_for_exit(), 101));
        EXPECT_EQ(without_override_warnings(run.standard_output()),
                  "init demo\n- audio\n- gfx\n-- display\n-- textures\n-- buffers & indices\n"
                  "-- shaders\n");
        auto report = e2e::parse_failure_report(run.standard_error());
        ASSERT_TRUE(report) << "not one failure report: \"" << run.standard_error() << "\"";
        EXPECT_TRUE(report->message.starts_with("building program: ")) << report->message;
        return;
    }
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    e2e::Picture logo = e2e::load_png(e2e::logo_path());
    auto picture = run.wait_for_picture([&](const e2e::Picture& p) { return shows_logo(p, logo); });
    EXPECT_TRUE(picture && shows_logo(*picture, logo))
        << "the logo never showed; stderr: " << run.standard_error();
    run.close_window();
    EXPECT_TRUE(e2e::ended_with(run.wait_for_exit(), 0));
    EXPECT_EQ(without_override_warnings(run.standard_output()), e2e::progress_lines);
    EXPECT_EQ(run.standard_error(), "");
}

INSTANTIATE_TEST_SUITE_P(MesaOverrides, DemoOnALesserContext, ::testing::ValuesIn(context_cases),
                         test_support::CaseName{});

}  // namespace
}  // namespace reliability
