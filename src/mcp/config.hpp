// The assistant server's settings: enabled flag, port and bearer key, kept in mcp.json in the
// per-user configuration folder under the application identifier.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::mcp {

inline constexpr const char* app_identifier = "com.kwern.zelvo.desktop";
inline constexpr const char* product_slug = "zelvo";
inline constexpr const char* product_title = "Zelvo";
inline constexpr std::uint16_t default_port = 8768;

struct McpConfig {
  std::string key;  // empty: no key made yet; an empty key never matches a request
  std::uint16_t port{default_port};
  bool enabled{false};

  bool operator==(const McpConfig&) const = default;
};

// $XDG_CONFIG_HOME (or ~/.config)/com.kwern.zelvo.desktop/mcp.json; none without a home.
std::optional<std::string> mcp_config_path();

// The largest settings file read; anything larger (or not a regular file) gives the defaults.
inline constexpr std::size_t settings_size_limit = 65536;

// Never fails: a missing, unreadable or malformed file gives the defaults, a bad member its own.
McpConfig load_mcp_config();
McpConfig parse_mcp_config(std::string_view text);

// The file's exact text: compact, keys in alphabetical order, no trailing newline.
std::string mcp_config_json(const McpConfig& config);

// Writes the file whole (folder 0700, file 0600, temporary file renamed over it).
// None on success, else the error text.
std::optional<std::string> save_mcp_config(const McpConfig& config);

// At start: the settings folder 0700 and the file 0600 again when something loosened them, and
// the temporary files of a save that was killed half-way removed.
void tidy_mcp_settings();

// 32 hexadecimal digits, the form new_mcp_key makes.
bool is_well_formed_key(std::string_view key);

// A fresh secret: 16 bytes of the OS random source as 32 lowercase hex digits.
// Throws std::runtime_error when the random source cannot be read.
std::string new_mcp_key();

}  // namespace zelvo::mcp
