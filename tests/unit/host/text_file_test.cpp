/*
 * Tests the UTF-8 check and read_text_file on regular files. A table of byte strings must be
 * accepted or refused as well-formed UTF-8. Files written byte for byte into a scratch directory
 * must come back unchanged, with the byte order mark and CRLF kept, whether empty or over a
 * million bytes. Invalid UTF-8, a missing path and a directory must each be a failure with the
 * description checked.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files/text_file.h"
#include "platform/files/utf8.h"
#include "tests/support/scratch_directory.h"

namespace {

struct Utf8Case {
    const char* why;
    std::string bytes;
    bool valid;
};

// Names each case by its reason rather than by its bytes.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.why; }

class Utf8Validation : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, AcceptsOnlyWellFormedUtf8) {
    EXPECT_EQ(files::is_valid_utf8(GetParam().bytes), GetParam().valid) << GetParam().why;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Validation,
    testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ASCII", "void main() {}\r\n", true},
                    Utf8Case{"two-byte e acute", "caf\xC3\xA9", true},
                    Utf8Case{"three-byte euro", "\xE2\x82\xAC", true},
                    Utf8Case{"four-byte emoji", "\xF0\x9F\x98\x80", true},
                    Utf8Case{"the byte-order mark is valid text", "\xEF\xBB\xBF#version 150", true},
                    Utf8Case{"the last code point U+10FFFF", "\xF4\x8F\xBF\xBF", true},
                    Utf8Case{"a NUL byte is valid UTF-8", std::string("a\0b", 3), true},
                    Utf8Case{"Latin-1 accented letter", "caf\xE9", false},
                    Utf8Case{"overlong slash", "\xC0\xAF", false},
                    Utf8Case{"overlong three-byte form", "\xE0\x80\xAF", false},
                    Utf8Case{"overlong four-byte form", "\xF0\x82\x82\xAC", false},
                    Utf8Case{"surrogate U+D800", "\xED\xA0\x80", false},
                    Utf8Case{"past U+10FFFF", "\xF4\x90\x80\x80", false},
                    Utf8Case{"lead byte F5", "\xF5\x80\x80\x80", false},
                    Utf8Case{"lone continuation byte", "\x80", false},
                    Utf8Case{"sequence cut off at the end", "ok\xE2\x82", false},
                    Utf8Case{"continuation replaced by ASCII", "\xE2\x41\x41", false}));

class ReadTextFile : public testing::Test {
protected:
    // Binary mode, so the file holds exactly the given bytes.
    std::string write(const std::string& name, const std::string& bytes) {
        std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    test_support::ScratchDirectory dir_{"text"};
};

TEST_F(ReadTextFile, GivesTheBytesExactlyAsStored) {
    // The reader must keep the byte order mark and the carriage return; it strips nothing and
    // translates nothing.
    const std::string text = "\xEF\xBB\xBF#version 150\r\nvoid main() {}\n\xC3\xA9";
    auto read = files::read_text_file(write("a.frag", text));
    ASSERT_TRUE(read.ok()) << read.failure().description;
    EXPECT_EQ(read.value(), text);
}

TEST_F(ReadTextFile, EmptyFileIsAnEmptyText) {
    auto read = files::read_text_file(write("empty", ""));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), "");
}

TEST_F(ReadTextFile, ReadsFilesLongerThanOneChunk) {
    // 1,000,003 bytes, so the final piece read is not a whole chunk.
    std::string text(1'000'003, 'x');
    text[500'000] = '\n';
    auto read = files::read_text_file(write("long", text));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), text);
}

TEST_F(ReadTextFile, InvalidUtf8IsInvalidDataWithTheFixedText) {
    auto read = files::read_text_file(write("latin1", "// caf\xE9\n"));
    ASSERT_FALSE(read.ok());
    // The description must match word for word.
    EXPECT_EQ(read.failure().description, "invalid data: stream did not contain valid UTF-8");
}

TEST_F(ReadTextFile, MissingFileIsNotFound) {
    auto read = files::read_text_file((dir_ / "absent").string());
    ASSERT_FALSE(read.ok());
    // Only the "not found: " prefix is fixed: rfind from 0 finds it only at the start.
    EXPECT_EQ(read.failure().description.rfind("not found: ", 0), 0u) << read.failure().description;
}

TEST_F(ReadTextFile, UnreadablePathIsAFailureNotAText) {
    // A directory opens but cannot be read.
    auto read = files::read_text_file(dir_.path().string());
    ASSERT_FALSE(read.ok());
    // Any description holding "is a directory" passes.
    EXPECT_NE(read.failure().description.find("is a directory"), std::string::npos)
        << read.failure().description;
}

}  // namespace
