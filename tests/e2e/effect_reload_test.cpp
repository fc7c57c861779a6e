// The effect reload as a user meets it: "effect1.vert" and "effect1.frag" in the working
// directory at the start or saved while the demo runs, good or broken, and what the window
// shows then. Every case ends with a normal close: nothing the files hold may fail the demo.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "tests/e2e/expectations.h"
#include "tests/e2e/support/demo_run.h"
#include "tests/e2e/support/effect_texts.h"
#include "tests/e2e/support/logo_image.h"
#include "tests/support/case_name.h"

namespace e2e {
namespace {

enum class Look {
    logo,         // the built-in effect
    a,            // flat colour A, from a reloaded pair
    b,            // flat colour B, from a reloaded pair
    a_half_size,  // colour A on a quad of half the size, the rest the clear colour
    a_or_b,       // either: the driver's verdict on the text is its own
    unconverted,  // the linear levels of colour_unconverted, unchanged
};

const char* name_of(Look look) {
    switch (look) {
        case Look::logo:
            return "the logo";
        case Look::a:
            return "colour A";
        case Look::b:
            return "colour B";
        case Look::a_half_size:
            return "colour A at half size";
        case Look::a_or_b:
            return "colour A or B";
        case Look::unconverted:
            return "the linear colour unconverted";
    }
    return "?";
}

const Picture& logo() {
    static const Picture picture = load_png(logo_path());
    return picture;
}

bool shows(const Picture& p, Look look) {
    switch (look) {
        case Look::logo:
            return shows_logo(p, logo());
        case Look::a:
            return mostly(p, colour_a);
        case Look::b:
            return mostly(p, colour_b);
        case Look::a_half_size:
            return near(p.at(p.width / 2, p.height / 2), colour_a) &&
                   near(p.at(p.width * 3 / 8, p.height * 5 / 8), colour_a) &&
                   near(p.at(2, 2), black) && near(p.at(p.width - 3, p.height - 3), black);
        case Look::a_or_b:
            return mostly(p, colour_a) || mostly(p, colour_b);
        case Look::unconverted:
            return mostly(p, colour_unconverted, 3);
    }
    return false;
}

std::string describe(const Picture& p, Look look) {
    switch (look) {
        case Look::a:
            return describe_mismatches(p, colour_a);
        case Look::b:
            return describe_mismatches(p, colour_b);
        case Look::logo:
            return "logo:" + compare_with_stretched_logo(p, logo()).mismatches;
        case Look::unconverted:
            return describe_mismatches(p, colour_unconverted, 3);
        default:
            return describe_mismatches(p, colour_a) + " / " + describe_mismatches(p, colour_b);
    }
}

// A file's content; none removes the file.
using FileChange = std::pair<const char*, std::optional<std::string>>;

// B's text after a comment that holds the bytes: were the bytes let through, B would build.
std::string fragment_b_commented(const std::string& comment_bytes) {
    return "// " + comment_bytes + "\n" + flat_fragment_text(colour_b);
}

const std::string valid_vertex = vertex_text();
const std::string fragment_a = flat_fragment_text(colour_a);
const std::string fragment_b = flat_fragment_text(colour_b);
const std::string fragment_with_syntax_error = "#version 150\nvoid main() { gl_FragColor = ; }\n";
const std::string vertex_with_syntax_error = "#version 150\nin vec2 position;\nvoid main( {\n";
// Compiles on its own, but its output does not match the type that the fragment stage reads.
const std::string vertex_with_vec3_output =
    "#version 150\n"
    "in vec2 position;\n"
    "out vec3 v_shade;\n"
    "void main() {\n"
    "    v_shade = vec3(position, 1.0);\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";
const std::string vertex_with_vec2_output =
    "#version 150\n"
    "in vec2 position;\n"
    "out vec2 v_shade;\n"
    "void main() {\n"
    "    v_shade = position;\n"
    "    gl_Position = vec4(position, 0.0, 1.0);\n"
    "}\n";
const std::string fragment_b_reading_vec2 =
    "#version 150\n"
    "in vec2 v_shade;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(0.0, 1.0 + 0.0 * v_shade.x, 1.0, 1.0);\n"
    "}\n";

struct ReloadCase {
    const char* name;
    std::vector<FileChange> at_start;
    Look first;
    std::vector<FileChange> saved;  // while the demo runs, once it shows `first`
    Look then;
    bool becomes;  // true: `then` shows soon after the save; false: it shows all along
};

const ReloadCase reload_cases[] = {
    {"APairPresentAtStartDrawsTheFirstPicture",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {},
     Look::a,
     false},
    {"AValidPairSavedWhileTheBuiltInEffectRunsTakesOver",
     {},
     Look::logo,
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     true},
    {"AnEditedFragmentFileShowsOnTheNextFrames",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_b}},
     Look::b,
     true},
    // The written levels reach the window as they are: no sRGB conversion on the way.
    {"AColourWrittenByTheEffectReachesTheWindowUnconverted",
     {},
     Look::logo,
     {{vertex_file, valid_vertex}, {fragment_file, flat_fragment_text(colour_unconverted)}},
     Look::unconverted,
     true},
    {"AnEditedVertexFileShowsOnTheNextFrames",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, half_size_vertex_text()}},
     Look::a_half_size,
     true},
    {"OnlyTheFragmentFilePresentIsNeverUsed",
     {{fragment_file, fragment_a}},
     Look::logo,
     {},
     Look::logo,
     false},
    {"OnlyTheVertexFilePresentBuildsNothing",
     {{vertex_file, valid_vertex}},
     Look::logo,
     {},
     Look::logo,
     false},
    {"ACompileErrorBeforeAnySuccessKeepsTheBuiltInEffect",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_with_syntax_error}},
     Look::logo,
     {},
     Look::logo,
     false},
    {"AFileCorrectedAfterACompileErrorTakesEffect",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_with_syntax_error}},
     Look::logo,
     {{fragment_file, fragment_a}},
     Look::a,
     true},
    {"ACompileErrorInTheFragmentFileKeepsTheLastGoodProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_with_syntax_error}},
     Look::a,
     false},
    {"ACompileErrorInTheVertexFileKeepsTheLastGoodProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, vertex_with_syntax_error}},
     Look::a,
     false},
    {"ALinkErrorKeepsTheLastGoodProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, vertex_with_vec3_output}, {fragment_file, fragment_b_reading_vec2}},
     Look::a,
     false},
    // Shows that the texts of the link error case each build with a partner that fits.
    {"TheLinkErrorTextsBuildWithMatchingPartners",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, vertex_with_vec2_output}, {fragment_file, fragment_b_reading_vec2}},
     Look::b,
     true},
    // Shows that the driver takes bytes beyond ASCII in a comment, so that the cases of
    // invalid UTF-8 below stay on the old program only because the host refuses their text.
    {"ValidMultiByteUtf8InACommentBuilds",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_b_commented("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xA8")}},
     Look::b,
     true},
    {"AnOverlongUtf8FormMakesTheFileUnreadable",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_b_commented("slash \xC0\xAF")}},
     Look::a,
     false},
    {"AnEncodedSurrogateMakesTheFileUnreadable",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_b_commented("half \xED\xA0\x80 pair")}},
     Look::a,
     false},
    {"ASequenceCutOffAtTheEndMakesTheFileUnreadable",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_b + "// euro \xE2\x82"}},
     Look::a,
     false},
    {"ALatin1LetterInTheVertexFileMakesItUnreadable",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, "// caf\xE9\n" + half_size_vertex_text()}},
     Look::a,
     false},
    {"AByteOrderMarkReachesTheDriverAndNothingFails",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, "\xEF\xBB\xBF" + fragment_b}},
     Look::a_or_b,
     false},
    // Cut at the NUL, the text would be B's complete program.
    {"ANulByteIsRefusedAtBuild",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, fragment_b + std::string("\0", 1) + "garbage after the NUL\n"}},
     Look::a,
     false},
    {"AnEmptyFragmentFileKeepsTheLastGoodProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, ""}},
     Look::a,
     false},
    {"AnEmptyVertexFileKeepsTheLastGoodProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, ""}},
     Look::a,
     false},
    {"RemovingBothFilesAfterASuccessKeepsTheReloadedProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{vertex_file, std::nullopt}, {fragment_file, std::nullopt}},
     Look::a,
     false},
    {"RemovingTheFragmentFileAfterASuccessKeepsTheReloadedProgram",
     {{vertex_file, valid_vertex}, {fragment_file, fragment_a}},
     Look::a,
     {{fragment_file, std::nullopt}},
     Look::a,
     false},
};

// Names the case in the test's output in place of its bytes.
void PrintTo(const ReloadCase& c, std::ostream* out) { *out << c.name; }

constexpr auto observed_for = 1000ms;

std::vector<std::pair<std::string, std::string>> start_files(const std::vector<FileChange>& at) {
    std::vector<std::pair<std::string, std::string>> files{{"music.ogg", quiet_music()}};
    for (const auto& [name, content] : at) files.emplace_back(name, *content);
    return files;
}

class EffectReload : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(EffectReload, ShowsWhatTheFilesBuildAndKeepsRunning) {
    const ReloadCase& c = GetParam();
    DemoRun run({.files = start_files(c.at_start)});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();

    // Until the first look shows, no other look may: it would be a frame of the wrong program.
    std::optional<Look> wrong;
    auto first = run.wait_for_picture([&](const Picture& p) {
        for (Look other : {Look::logo, Look::a, Look::b}) {
            if (other != c.first && shows(p, other)) wrong = other;
        }
        return shows(p, c.first);
    });
    ASSERT_TRUE(first && shows(*first, c.first))
        << "never showed " << name_of(c.first) << ": "
        << (first ? describe(*first, c.first) : "no picture");
    EXPECT_FALSE(wrong) << "showed " << name_of(*wrong) << " before " << name_of(c.first);

    for (const auto& [name, content] : c.saved) {
        if (content) {
            run.write(name, *content);
        } else {
            run.remove(name);
        }
    }
    if (c.becomes) {
        auto then = run.wait_for_picture([&](const Picture& p) { return shows(p, c.then); });
        ASSERT_TRUE(then && shows(*then, c.then))
            << "never showed " << name_of(c.then) << ": "
            << (then ? describe(*then, c.then) : "no picture");
    }
    auto failing =
        run.first_picture_failing([&](const Picture& p) { return shows(p, c.then); }, observed_for);
    EXPECT_FALSE(failing) << "stopped showing " << name_of(c.then) << ": "
                          << describe(*failing, c.then);
    expect_normal_close(run);
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, EffectReload, ::testing::ValuesIn(reload_cases),
                         test_support::CaseName{});

// Written in pieces with pauses between them, as a slow writer would, so that the demo's reads
// catch the file half-written.
void write_slowly(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const size_t piece = 16;
    for (size_t at = 0; at < text.size(); at += piece) {
        out.write(text.data() + at,
                  static_cast<std::streamsize>(std::min(piece, text.size() - at)));
        out.flush();
        std::this_thread::sleep_for(3ms);
    }
}

TEST(EffectReloadWhileWriting, AFileRewrittenWhileTheDemoReadsItNeverBreaksTheDemo) {
    DemoRun run({.files = start_files({{vertex_file, valid_vertex}, {fragment_file, fragment_a}})});
    ASSERT_TRUE(run.wait_for_window()) << run.standard_error();
    ASSERT_TRUE(run.wait_for_picture([](const Picture& p) { return mostly(p, colour_a); }));

    const std::string fragment_c = flat_fragment_text(colour_c);
    auto until = std::chrono::steady_clock::now() + 1500ms;
    bool b_turn = true;
    int unexpected = 0;
    while (std::chrono::steady_clock::now() < until) {
        write_slowly(run.path(fragment_file), b_turn ? fragment_b : fragment_c);
        b_turn = !b_turn;
        if (auto p = run.read_window()) {
            // A half-written text does not build, so only whole programs ever draw.
            if (!mostly(*p, colour_a) && !mostly(*p, colour_b) && !mostly(*p, colour_c)) {
                ++unexpected;
            }
        }
    }
    EXPECT_EQ(unexpected, 0) << "pictures of no whole program were drawn";
    run.write(fragment_file, fragment_c);
    auto last = run.wait_for_picture([](const Picture& p) { return mostly(p, colour_c); });
    EXPECT_TRUE(last && mostly(*last, colour_c)) << "the last text saved never took effect";
    expect_normal_close(run);
}

}  // namespace
}  // namespace e2e
