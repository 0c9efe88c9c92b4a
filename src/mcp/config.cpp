/*
 * Finds, reads and writes the server's settings file, and makes and checks its key. Loading goes
 * from path to bounded read to parse, and each step falls back to the defaults. Saving uses the
 * same path, so both ends agree on the file. Nothing is cached here: each call works out the path
 * and touches the disk again.
 */
#include "config.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <stdexcept>

#include "platform/posix/os.hpp"

namespace zelvo::mcp {

std::optional<std::string> mcp_config_path() {
  std::string base;
  auto xdg = posix::env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset, and HOME is used instead.
  if (xdg && !xdg->empty() && xdg->front() == '/') {
    base = *xdg;
  } else {
    auto home = posix::env("HOME");
    if (!home || home->empty()) return std::nullopt;
    base = *home + "/.config";
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return base + "/" + app_identifier + "/mcp.json";
}

McpConfig parse_mcp_config(std::string_view text) {
  McpConfig c;
  // The false turns exceptions off: malformed text gives a discarded value, tested on the next
  // line.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return c;
  if (auto it = j.find("enabled"); it != j.end() && it->is_boolean()) c.enabled = it->get<bool>();
  // Only a non-negative integer counts: 9000.0 parses as a float, -1 as a signed integer.
  if (auto it = j.find("port"); it != j.end() && it->is_number_unsigned()) {
    // The range is tested on 64 bits before narrowing; 70000 cast first would become 4464 and
    // pass.
    auto v = it->get<std::uint64_t>();
    if (v >= 1024 && v <= 65535) c.port = static_cast<std::uint16_t>(v);
  }
  // The key is taken in whatever form it has; callers test it with is_well_formed_key.
  if (auto it = j.find("key"); it != j.end() && it->is_string()) c.key = it->get<std::string>();
  return c;
}

McpConfig load_mcp_config() {
  auto path = mcp_config_path();
  if (!path) return {};
  auto text = posix::read_regular_file(*path, settings_size_limit);
  if (!text) return {};
  return parse_mcp_config(*text);
}

std::string mcp_config_json(const McpConfig& c) {
  nlohmann::json j = {{"enabled", c.enabled}, {"key", c.key}, {"port", c.port}};
  // Without the replace handler, dump throws on a key that is not valid UTF-8.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> save_mcp_config(const McpConfig& c) {
  auto path = mcp_config_path();
  if (!path) return std::string{"no config folder"};
  if (auto e = posix::write_file_atomic(*path, mcp_config_json(c))) return e->message;
  return std::nullopt;
}

void tidy_mcp_settings() {
  auto path = mcp_config_path();
  if (!path) return;
  posix::tighten_private(path->substr(0, path->find_last_of('/')), *path);
  posix::remove_stale_temporaries(*path);
}

bool is_well_formed_key(std::string_view key) {
  if (key.size() != 32) return false;
  for (char c : key)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string new_mcp_key() {
  unsigned char raw[16];
  if (!posix::random_bytes(raw, sizeof raw))
    throw std::runtime_error{"the system's random source cannot be read"};
  static const char* hex = "0123456789abcdef";
  std::string key;
  key.reserve(32);
  for (unsigned char b : raw) {
    // High half first: the byte 0xA7 becomes "a7".
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

}  // namespace zelvo::mcp
