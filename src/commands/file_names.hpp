// File names and dialog filters of the exercise file commands.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::commands {

inline constexpr std::string_view product_ext = "zelvo";
inline constexpr std::string_view product_file_kind = "Άσκηση Zelvo";
inline constexpr std::string_view default_save_name = "zelvo";

struct file_filter {
  std::string name;
  std::vector<std::string> extensions;  // without dots

  bool operator==(const file_filter&) const = default;
};

bool is_valid_utf8(std::string_view bytes) noexcept;

// Invalid sequences become U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// "%XX" becomes its byte; a "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view text);

// The proposed name of the save dialog from the X-File-Name header: visible ASCII or tab,
// percent-decoded, valid UTF-8, made safe as one file name; otherwise "zelvo".
std::string save_name_from_header(const std::optional<std::string>& header);

// One file name, never a path: "/" becomes "∕", control characters a blank, trimmed,
// at most 255 bytes (the extension kept); "", "." and ".." give nothing.
std::optional<std::string> clean_file_name(std::string_view name);

// The text after the last dot of a file name, when there is one and it is not the whole name.
std::optional<std::string> extension_of(std::string_view file_name);

// open_file: extensions lose their leading dots, empty ones are dropped.
std::vector<std::string> clean_extensions(const std::vector<std::string>& given);

// The open dialog's filter for the cleaned extensions, or nothing when none is left.
std::optional<file_filter> open_filter(const std::vector<std::string>& extensions);

// The save dialog's filter for the proposed name, or nothing when it has no extension.
std::optional<file_filter> save_filter(std::string_view proposed_name);

// A glob that matches the extension in any letter case ("zelvo" -> "*.[zZ][eE][lL][vV][oO]").
std::string case_insensitive_glob(std::string_view extension);

}  // namespace zelvo::commands
