// Fuzzes the music's recognition and decoding as the demo runs them: the input is a file, opened
// through File and the 8192-byte buffered reader, recognised, then read to its end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "platform/decode/decode_failures.h"
#include "platform/decode/music_decoder.h"
#include "platform/files/buffered_reader.h"
#include "platform/files/file.h"

namespace {

// One in-memory file for all inputs, opened anew by its path each time like "music.ogg".
int input_file() {
    static const int fd = memfd_create("music.ogg", MFD_CLOEXEC);
    return fd;
}

bool write_input(const std::uint8_t* data, std::size_t size) {
    const int fd = input_file();
    if (fd < 0 || ftruncate(fd, 0) != 0) return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!write_input(data, size)) __builtin_trap();
    auto file = files::File::open_for_reading("/proc/self/fd/" + std::to_string(input_file()));
    if (!file) __builtin_trap();
    auto music = decode::MusicDecoder::open(files::BufferedReader(std::move(file).value()));
    if (!music) return 0;

    auto& decoder = music.value();
    const std::uint16_t channels = decoder.channels();
    if (channels == 0 || channels > decode::max_channels) __builtin_trap();
    if (decoder.sample_rate() == 0 || decoder.sample_rate() > decode::max_sample_rate)
        __builtin_trap();

    // Pieces of varied sizes, up to the mixer's largest; a bound on the total keeps a tiny input
    // that expands into hours of sound from looking like a hang. A chained stream's later links
    // may bring formats of their own, any that can be played.
    constexpr std::size_t piece_frames[] = {1, 511, 4096, 1000, 3};
    std::vector<std::int16_t> piece(4096 * std::size_t{decode::max_channels});
    std::size_t total = 0;
    for (std::size_t turn = 0; total < (std::size_t{1} << 24); ++turn) {
        const decode::SampleFormat next = decoder.next_format();
        if (next.channels == 0 || next.channels > decode::max_channels) __builtin_trap();
        if (next.sample_rate == 0 || next.sample_rate > decode::max_sample_rate) __builtin_trap();
        const std::size_t ask = piece_frames[turn % std::size(piece_frames)];
        const std::size_t got = decoder.read(piece.data(), ask);
        if (got > ask) __builtin_trap();
        if (got == 0) break;
        total += got;
    }
    return 0;
}
