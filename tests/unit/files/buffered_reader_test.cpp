/*
 * Checks a buffered file reader against a scratch file of three buffers plus 123 bytes. SetUp
 * writes the file once per test and TearDown removes it, while open and read wrap the reader so
 * each test deals only in strings. The tests cover reads of 1000 bytes that must join back into
 * the whole file, a small first read that must fetch exactly one buffer, and seeks inside, beyond
 * and before the buffered bytes, each checked by the position it reports and the bytes that
 * follow. They also cover a read larger than the rest of the file, which must stop at its end, and
 * a seek to before byte 0, which must fail.
 */
#include "platform/files/buffered_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class BufferedReaderTest : public testing::Test {
  protected:
    void SetUp() override {
        // The test's own name goes into the path, so every test writes and removes its own file.
        path_ = testing::TempDir() + "ondrel-reader-" +
                testing::UnitTest::GetInstance()->current_test_info()->name();
        // Three buffers and 123 bytes more, so reads cross several buffer boundaries and the last
        // buffer is only partly filled.
        content_.resize(3 * files::BufferedReader::capacity + 123);
        for (std::size_t i = 0; i < content_.size(); ++i) {
            // The i / 251 term means bytes 256 apart always differ (i = 0 gives 0, i = 256 gives
            // 1), so a read from a wrong offset shows up as wrong bytes.
            content_[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        }
        // Binary mode keeps every byte as it is, and the temporary stream is flushed and closed at
        // the end of the statement, before any test opens the file.
        std::ofstream(path_, std::ios::binary) << content_;
    }
    void TearDown() override { std::remove(path_.c_str()); }

    files::BufferedReader open() {
        auto file = files::File::open_for_reading(path_);
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(file.ok());
        return files::BufferedReader(std::move(file).value());
    }

    std::string read(files::BufferedReader& reader, std::size_t size) {
        std::string out(size, '\0');
        // The reader reports how many bytes it gave, which is fewer than asked near the end of the
        // file. The resize keeps only those bytes, so an empty string means end of file.
        auto got = reader.read(out.data(), size);
        EXPECT_TRUE(got.ok());
        out.resize(got.value());
        return out;
    }

    std::string path_;
    std::string content_;
};

TEST_F(BufferedReaderTest, SmallReadsAcrossBufferBoundariesGiveTheFile) {
    auto reader = open();
    std::string all;
    for (;;) {
        std::string piece = read(reader, 1000);
        if (piece.empty()) break;
        all += piece;
    }
    EXPECT_EQ(all, content_);
}

TEST_F(BufferedReaderTest, StartsEmptyAndFetchesOneBufferForASmallRead) {
    auto reader = open();
    // Opening fetches nothing; the buffer is filled only by the first read.
    EXPECT_EQ(reader.bytes_fetched(), 0u);
    read(reader, 4);
    // Even a 4-byte read fills a whole buffer from the file.
    EXPECT_EQ(reader.bytes_fetched(), files::BufferedReader::capacity);
}

TEST_F(BufferedReaderTest, SeeksInsideAndOutsideTheBufferAndReportsThePosition) {
    struct Step {
        const char* why;
        std::int64_t offset;
        files::File::From from;
        std::int64_t expected_position;
    };
    const std::int64_t size = static_cast<std::int64_t>(content_.size());
    // Each step starts where the one before left off, because after every step the loop reads 5
    // bytes and seeks back by the same count. After the first read of 50 the trace is: start + 0
    // gives 0; current + 100 gives 100; start + 20000 gives 20000; current - 15000 gives 5000; end
    // - 10 gives size - 10.
    const Step steps[] = {
        {"back to the start after a read, inside the buffer", 0, files::File::From::start, 0},
        {"forward inside the buffer", 100, files::File::From::current, 100},
        {"far beyond the buffer", 20000, files::File::From::start, 20000},
        {"back before the buffer", -15000, files::File::From::current, 5000},
        {"from the end", -10, files::File::From::end, size - 10},
    };
    auto reader = open();
    read(reader, 50);
    for (const Step& step : steps) {
        auto moved = reader.seek(step.offset, step.from);
        ASSERT_TRUE(moved.ok()) << step.why;
        EXPECT_EQ(moved.value(), step.expected_position) << step.why;
        EXPECT_EQ(reader.position().value(), step.expected_position) << step.why;
        const auto at = static_cast<std::size_t>(step.expected_position);
        EXPECT_EQ(read(reader, 5), content_.substr(at, 5)) << step.why;
        // Steps back by the bytes just read: 5, or fewer if the step left less than 5 bytes before
        // the end.
        ASSERT_TRUE(
            reader
                .seek(-static_cast<std::int64_t>(std::min<std::size_t>(5, content_.size() - at)),
                      files::File::From::current)
                .ok());
    }
}

TEST_F(BufferedReaderTest, LargeReadGoesStraightThroughAndEndsAtEndOfFile) {
    auto reader = open();
    // The first 10 bytes put data into the buffer, so the large read must join the buffered rest
    // with what comes straight from the file.
    read(reader, 10);
    // It asks for the whole file size with 10 bytes already gone, so it can only get the remaining
    // size - 10 bytes.
    std::string rest = read(reader, content_.size());
    EXPECT_EQ(rest, content_.substr(10));
    EXPECT_EQ(read(reader, 10), "");
}

TEST_F(BufferedReaderTest, SeekBeforeTheStartFails) {
    auto reader = open();
    read(reader, 10);
    // Moves well past the first buffered bytes before the bad seek; value() is taken only as a
    // check that this seek succeeded.
    reader.seek(3 * files::BufferedReader::capacity, files::File::From::start).value();
    EXPECT_FALSE(reader.seek(-1, files::File::From::start).ok());
}

}  // namespace
