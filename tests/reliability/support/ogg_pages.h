// Ogg streams taken apart into pages and put together again, for music files that break in
// chosen places: a stream cut after a page, pages left out (a hole), a flag or a header field
// changed, two streams chained. Every changed page is sealed again with its checksum, so that
// the damage is only the one intended. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reliability {

struct OggPage {
    static constexpr std::uint8_t end_of_stream_flag = 0x04;

    std::string bytes;  // the whole page: header, segment table, body

    std::uint8_t flags() const;
    std::int64_t granule_position() const;
    std::uint32_t serial_number() const;
    std::uint32_t sequence_number() const;
    // Where the body (the packet data) starts within bytes.
    std::size_t body_offset() const;

    void set_flags(std::uint8_t flags);
    void set_serial_number(std::uint32_t serial);
    // Works out the checksum anew; call after changing bytes.
    void seal();
};

// Throws std::runtime_error when the bytes are not a sequence of whole Ogg pages.
std::vector<OggPage> split_ogg_pages(std::string_view stream);

std::string join_ogg_pages(const std::vector<OggPage>& pages);

// The index of the first page whose granule position reaches the sample count; the number of
// pages when none does.
std::size_t first_page_reaching(const std::vector<OggPage>& pages, std::int64_t samples);

}  // namespace reliability
