// The buffered reader as the decoders use it: reads of any size, and seeks back and forth.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/files/buffered_reader.h"
#include "tests/support/file_contents.h"
#include "tests/support/scratch_directory.h"

namespace {

// After a read larger than the buffer, which goes to the file directly, the buffer still holds
// older bytes: a short seek back must not serve those as if they lay just behind the position.
TEST(BufferedReaderSeek, ShortSeekBackAfterAReadPastTheBufferGivesTheFilesBytes) {
    test_support::ScratchDirectory dir("audio");
    std::vector<unsigned char> bytes(64 * 1024);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + i / 251);
    test_support::write_bytes((dir / "data").string(), bytes);
    auto file = files::File::open_for_reading((dir / "data").string());
    ASSERT_TRUE(file.ok());
    files::BufferedReader reader(std::move(file).value());

    constexpr std::size_t capacity = files::BufferedReader::capacity;
    std::vector<unsigned char> into(20000);
    ASSERT_EQ(reader.read(into.data(), 100).value(), 100u);  // fills the buffer
    ASSERT_EQ(reader.read(into.data(), capacity - 100).value(), capacity - 100);  // empties it
    ASSERT_EQ(reader.read(into.data(), 20000).value(), 20000u);  // straight from the file
    const auto back = static_cast<std::int64_t>(capacity + 20000 - 100);
    ASSERT_EQ(reader.seek(back, files::File::From::start).value(), back);
    ASSERT_EQ(reader.read(into.data(), 100).value(), 100u);
    EXPECT_TRUE(std::equal(into.begin(), into.begin() + 100, bytes.begin() + back));
}

}  // namespace
