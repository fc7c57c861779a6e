/*
 * Reads and writes whole files in one go through binary streams, with the byte helpers and
 * make_folder_with built on the text ones.
 */
#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened leaves the buffer unread, so the result is empty.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // flush also fails when the open failed, so either failure throws.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<unsigned char> read_bytes(const std::filesystem::path& path) {
    const std::string content = read_file(path);
    return {content.begin(), content.end()};
}

void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
    write_file(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::filesystem::path make_folder_with(const std::filesystem::path& folder,
                                       const NamedFiles& files) {
    // An existing folder is kept, and files of the same names are overwritten.
    std::filesystem::create_directory(folder);
    for (const auto& [name, content] : files) write_file(folder / name, content);
    return folder;
}

}  // namespace test_support
