// Whole files read and written at once, as text or as bytes: what a test puts beside a program
// and what the program left behind. Depends on the standard library only. Any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_support {

// The whole content of a file, or an empty text when it does not exist.
std::string read_file(const std::filesystem::path& path);

// Throws std::runtime_error when the file cannot be written.
void write_file(const std::filesystem::path& path, std::string_view content);

// The same for bytes held as unsigned char.
std::vector<unsigned char> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);

// Files to put beside a program: each one's name with its whole content.
using NamedFiles = std::vector<std::pair<std::string, std::string>>;

// Makes the folder (its parent must exist) holding the files, and yields its path.
std::filesystem::path make_folder_with(const std::filesystem::path& folder,
                                       const NamedFiles& files);

}  // namespace test_support
