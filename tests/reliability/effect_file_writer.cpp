// Rewrites an effect fragment file as fast as it can for a given time, in turn in each of the
// ways a file gets rewritten: emptied then written whole, emptied then written in pieces, written
// beside it and renamed over it, and overwritten in place in two pieces without emptying (a
// reader in between gets half of one text and half of the other). The texts alternate between
// two flat colours of the same length. The last write is whole, by rename; standard output then
// says which text that was and how many writes were made.
//
//   effect_file_writer PATH SECONDS
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "tests/e2e/support/effect_texts.h"

namespace {

bool write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n <= 0) return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Gives a reader the chance to come between two pieces.
void pause_between_pieces() { std::this_thread::sleep_for(std::chrono::microseconds(200)); }

bool write_in_pieces(const std::string& path, std::string_view text, int flags, int pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | flags, 0644);
    if (fd < 0) return false;
    bool ok = true;
    const std::size_t piece = text.size() / static_cast<std::size_t>(pieces) + 1;
    for (std::size_t at = 0; ok && at < text.size(); at += piece) {
        ok = write_all(fd, text.substr(at, piece));
        if (at + piece < text.size()) pause_between_pieces();
    }
    return ::close(fd) == 0 && ok;
}

bool rename_over(const std::string& path, std::string_view text) {
    const std::string beside = path + ".new";
    return write_in_pieces(beside, text, O_CREAT | O_TRUNC, 1) &&
           std::rename(beside.c_str(), path.c_str()) == 0;
}

bool rewrite(const std::string& path, std::string_view text, int way) {
    switch (way) {
        case 0:
            return write_in_pieces(path, text, O_CREAT | O_TRUNC, 1);
        case 1:
            return write_in_pieces(path, text, O_CREAT | O_TRUNC, 3);
        case 2:
            return rename_over(path, text);
        default:
            return write_in_pieces(path, text, O_CREAT, 2);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PATH SECONDS\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    const std::string texts[2] = {e2e::flat_fragment_text(e2e::colour_a),
                                  e2e::flat_fragment_text(e2e::colour_b)};
    constexpr int ways = 4;
    long writes = 0;
    for (; std::chrono::steady_clock::now() < end; ++writes) {
        // The text changes at each write, and each way meets both texts.
        const int which = static_cast<int>((writes + writes / ways) % 2);
        if (!rewrite(path, texts[which], static_cast<int>(writes % ways))) {
            std::perror(path.c_str());
            return 1;
        }
    }
    const int last = static_cast<int>(writes % 2);
    if (!rename_over(path, texts[last])) {
        std::perror(path.c_str());
        return 1;
    }
    std::printf("writes %ld\nlast %c\n", writes + 1, last == 0 ? 'a' : 'b');
    return 0;
}
