/*
 * Turns asset paths into full application URLs and picks the start folder for files from two
 * candidates.
 */
#include "shell/app.hpp"

#include <system_error>

#include "zelvo/config.hpp"

namespace zelvo::shell {

namespace {

bool has_scheme(const std::string& address) {
  auto colon = address.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = address[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    // Digits and "+-." may not come first: "mailto:x" has a scheme, "1a:x" and "a/b:c" do not.
    if (!alpha && !(i > 0 && other)) return false;
  }
  return true;
}

bool is_folder(const std::optional<std::filesystem::path>& path) {
  // With the error code, a folder that cannot be examined counts as none instead of throwing.
  std::error_code ec;
  return path && !path->empty() && std::filesystem::is_directory(*path, ec);
}

}  // namespace

std::string app_url(const std::string& address) {
  if (has_scheme(address)) return address;
  std::string url{config::app_origin};
  // Both "index.html" and "/index.html" end up with one slash after the origin.
  if (address.empty() || address.front() != '/') url.push_back('/');
  url.append(address);
  return url;
}

std::optional<std::filesystem::path> choose_default_folder(
    const std::optional<std::filesystem::path>& documents,
    const std::optional<std::filesystem::path>& home) {
  if (is_folder(documents)) return documents;
  // Unlike documents, home is not checked on disk.
  if (home && !home->empty()) return home;
  return std::nullopt;
}

}  // namespace zelvo::shell
