/*
 * Decides by URL scheme alone whether a page counts as the program's own. The other checks rest on
 * url_scheme, which lowers the case first, so "ZELVO:" and "zelvo:" compare equal. A missing or
 * unparsable URL is treated as foreign.
 */
#include "guard.hpp"

namespace zelvo::commands {

namespace {

bool is_alpha(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
char lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool is_app_url(std::string_view url) {
  auto scheme = url_scheme(url);
  return scheme && *scheme == app_scheme;
}

}  // namespace

std::optional<std::string> url_scheme(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0 || !is_alpha(url[0])) return std::nullopt;
  std::string scheme;
  for (char c : url.substr(0, colon)) {
    if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    scheme.push_back(lower(c));
  }
  return scheme;
}

bool is_app_origin(std::string_view url) noexcept {
  // url_scheme builds strings and may throw when memory runs out; a failure then means refusal
  // instead of ending the program through noexcept.
  try {
    auto scheme = url_scheme(url);
    if (!scheme) return false;
    if (*scheme == app_scheme) return true;
    if (*scheme == "blob") return is_app_url(url.substr(5));  // blob:<inner URL>
    return false;
  } catch (...) {
    return false;
  }
}

std::optional<std::string> require_app_origin(const std::optional<std::string>& page_url) {
  if (page_url && is_app_origin(*page_url)) return std::nullopt;
  return std::string{not_allowed};
}

bool is_app_document(const std::optional<std::string>& origin_header) noexcept {
  return origin_header && is_app_origin(*origin_header);
}

}  // namespace zelvo::commands
