/*
 * Parses and rebuilds Ogg pages byte by byte. split_ogg_pages walks a stream by each page's header
 * and segment table into OggPage copies. The getters read header fields little-endian, and the
 * setters rewrite a field and reseal the CRC. join_ogg_pages concatenates pages unchanged.
 */
#include "tests/reliability/support/ogg_pages.h"

#include <array>
#include <stdexcept>

namespace reliability {
namespace {

// The fixed header ends with the segment count byte at offset 26, and the segment table follows
// it.
constexpr std::size_t header_size = 27;
constexpr std::size_t checksum_at = 22;

std::uint64_t little_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t value = 0;
    // Reads from the highest byte down, so each shift makes room for the next lower byte; it is
    // called with sizes 4 and 8.
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

void put_little_endian(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Ogg's CRC-32: polynomial 0x04c11db7, not reflected, starting from zero.
std::uint32_t ogg_checksum(std::string_view bytes) {
    // Built once, on the first call; a local static is initialised only once even when threads
    // race.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit)
                r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (char c : bytes)
        crc = (crc << 8) ^ table[((crc >> 24) ^ static_cast<unsigned char>(c)) & 0xff];
    return crc;
}

}  // namespace

std::uint8_t OggPage::flags() const { return static_cast<std::uint8_t>(bytes[5]); }

std::int64_t OggPage::granule_position() const {
    return static_cast<std::int64_t>(little_endian(bytes, 6, 8));
}

std::uint32_t OggPage::serial_number() const {
    return static_cast<std::uint32_t>(little_endian(bytes, 14, 4));
}

std::uint32_t OggPage::sequence_number() const {
    return static_cast<std::uint32_t>(little_endian(bytes, 18, 4));
}

std::size_t OggPage::body_offset() const {
    // The segment table has as many bytes as the count at offset 26, so a page with 3 segments has
    // its body at 30.
    return header_size + static_cast<unsigned char>(bytes[26]);
}

void OggPage::set_flags(std::uint8_t flags) {
    bytes[5] = static_cast<char>(flags);
    seal();
}

void OggPage::set_serial_number(std::uint32_t serial) {
    put_little_endian(bytes, 14, serial);
    seal();
}

void OggPage::seal() {
    // The checksum field must be zero while the CRC is computed over the whole page.
    put_little_endian(bytes, checksum_at, 0);
    put_little_endian(bytes, checksum_at, ogg_checksum(bytes));
}

std::vector<OggPage> split_ogg_pages(std::string_view stream) {
    std::vector<OggPage> pages;
    std::size_t at = 0;
    while (at < stream.size()) {
        // An empty stream gives no pages. Leftover bytes shorter than a header, or not starting
        // with the capture pattern, throw rather than being dropped.
        if (stream.size() - at < header_size || stream.substr(at, 4) != "OggS") {
            throw std::runtime_error("no Ogg page at byte " + std::to_string(at));
        }
        const std::size_t segments = static_cast<unsigned char>(stream[at + 26]);
        if (stream.size() - at < header_size + segments) throw std::runtime_error("cut page");
        // The page length is the header, the table and the sum of the lacing values: the values
        // 255 and 10 give 27 + 2 + 255 + 10 = 294.
        std::size_t size = header_size + segments;
        for (std::size_t i = 0; i < segments; ++i) {
            size += static_cast<unsigned char>(stream[at + header_size + i]);
        }
        if (stream.size() - at < size) throw std::runtime_error("cut page");
        pages.push_back(OggPage{std::string(stream.substr(at, size))});
        at += size;
    }
    return pages;
}

std::string join_ogg_pages(const std::vector<OggPage>& pages) {
    std::string stream;
    for (const OggPage& page : pages) stream += page.bytes;
    return stream;
}

std::size_t first_page_reaching(const std::vector<OggPage>& pages, std::int64_t samples) {
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].granule_position() >= samples) return i;
    }
    return pages.size();
}

}  // namespace reliability
