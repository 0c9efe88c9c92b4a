// Reading and writing exercise files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zelvo::commands {

// Larger files are refused: an exercise file holds a few hundred bytes, and the whole text
// travels to the page in one reply.
inline constexpr std::uintmax_t max_open_bytes = 4 * 1024 * 1024;

struct opened_file {
  std::string name;  // last path component as text ("file" when there is none)
  std::string text;  // the whole contents, valid UTF-8
};

// The file's name, lossily converted to text.
std::string display_name(const std::filesystem::path& path);

// The path as text for a reply (invalid bytes replaced).
std::string path_text(const std::filesystem::path& path);

// The name and UTF-8 text of the file, or why not, as the end of a Greek sentence that names
// the file ("δεν υπάρχει", "είναι φάκελος, όχι αρχείο").
std::variant<opened_file, std::string> read_opened_file(const std::filesystem::path& path);

// Writes `bytes` to a new temporary file beside `target`, flushes it to the disk and renames it
// over `target`, so a failed write (or a crash) leaves an existing file whole. Keeps the access
// permissions of the file it replaces. A symbolic link at `target` stays: the file it leads to
// is replaced, or made when it does not exist yet. Nothing on success, else a Greek clause that
// names the file.
std::optional<std::string> replace_file(const std::filesystem::path& target,
                                        std::string_view bytes);

}  // namespace zelvo::commands
