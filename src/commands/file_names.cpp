/*
 * Turns untrusted bytes, header text and extension lists into file names and dialog filters.
 * Everything about encoding rests on one byte-level UTF-8 scanner, which the validity check and
 * the lossy conversion both step through. For a save, the header is decoded, checked and cleaned
 * in that order, and the resulting name then gives the filter through its extension. The functions
 * share no state, and bad input gives a fallback, an empty optional or a replacement character.
 */
#include "file_names.hpp"

#include <cstdint>

namespace zelvo::commands {

namespace {

// Length of the valid UTF-8 sequence at the start of `s`, or 0.
std::size_t utf8_sequence(std::string_view s) noexcept {
  // Bytes are read unsigned, since a plain char may be signed and the range tests would then fail
  // above 0x7F. The caller must pass a non-empty view, because b(0) is not bounds-checked.
  auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  auto cont = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  std::uint8_t c = b(0);
  if (c < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;   // overlong
    if (c == 0xF4 && b(1) >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of multi-byte characters are all 0x80 or above, so Greek text passes through unchanged and
// stays valid UTF-8.
std::string upper_ascii(std::string_view s) {
  std::string out{s};
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool is_blank(char c) noexcept { return c == ' '; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    auto n = utf8_sequence(bytes);
    if (n == 0) return false;
    bytes.remove_prefix(n);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    auto n = utf8_sequence(bytes);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Skipping a single byte lets the scan pick up again at the next good character: E2 82 41
      // gives two replacement characters and then "A".
      n = 1;
    } else {
      out.append(bytes.substr(0, n));
    }
    bytes.remove_prefix(n);
  }
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text: for "%2F" at i = 0 the test is 2 < 3, and the result
    // is "/".
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        // The loop adds the third step, so decoded output is never decoded again: "%2541" becomes
        // "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> clean_file_name(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    if (c == '/')
      out += "\xE2\x88\x95";  // ∕ DIVISION SLASH
    else if (c < 0x20 || c == 0x7F)
      out.push_back(' ');
    else
      out.push_back(static_cast<char>(c));
  }
  // Trimming comes after the replacement above, so control characters at either end disappear too,
  // and a name made only of them gives nothing.
  auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  // Tested after trimming, so that " .. " is caught as well.
  if (out == "." || out == "..") return std::nullopt;

  constexpr std::size_t max_bytes = 255;
  if (out.size() > max_bytes) {
    auto ext = extension_of(out);
    // An extension counts as one worth keeping only up to 30 bytes; a longer one is cut along with
    // the rest of the name.
    std::string tail = ext && ext->size() + 1 < 32 ? "." + *ext : "";
    std::string stem = out.substr(0, out.size() - tail.size());
    // A 300-byte name ending in ".zelvo" has a 6-byte tail, so at most 249 bytes of the stem stay.
    // The stem is always longer than keep here, which makes reading stem[keep] valid.
    std::size_t keep = max_bytes - tail.size();
    // Cut at a character boundary.
    while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
    stem.resize(keep);
    while (!stem.empty() && is_blank(stem.back())) stem.pop_back();
    out = stem + tail;
  }
  return out;
}

std::string save_name_from_header(const std::optional<std::string>& header) {
  std::string fallback{default_save_name};
  if (!header) return fallback;
  for (char c : *header) {
    auto u = static_cast<unsigned char>(c);
    if (!(u == '\t' || (u >= 32 && u <= 126))) return fallback;
  }
  auto decoded = percent_decode(*header);
  // The ASCII test above sees only the encoded form; "%FF" passes it yet decodes to an invalid
  // byte.
  if (!is_valid_utf8(decoded)) return fallback;
  return clean_file_name(decoded).value_or(fallback);
}

std::optional<std::string> extension_of(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  // A leading dot marks a hidden name and a trailing dot has nothing after it, so ".bashrc" and
  // "notes." have no extension, while "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == file_name.size()) return std::nullopt;
  return std::string{file_name.substr(dot + 1)};
}

std::vector<std::string> clean_extensions(const std::vector<std::string>& given) {
  std::vector<std::string> out;
  for (const auto& e : given) {
    auto start = e.find_first_not_of('.');
    if (start != std::string::npos) out.push_back(e.substr(start));
  }
  return out;
}

std::optional<file_filter> open_filter(const std::vector<std::string>& extensions) {
  if (extensions.empty()) return std::nullopt;
  if (extensions.size() == 1 && extensions[0] == product_ext)
    return file_filter{std::string{product_file_kind}, extensions};
  std::string name;
  for (const auto& e : extensions) {
    if (!name.empty()) name += ", ";
    name += e;
  }
  // For "txt" and "csv" the filter is called "TXT, CSV"; the extensions themselves keep their
  // case.
  return file_filter{upper_ascii(name), extensions};
}

std::optional<file_filter> save_filter(std::string_view proposed_name) {
  auto ext = extension_of(proposed_name);
  if (!ext || !is_valid_utf8(*ext)) return std::nullopt;
  if (*ext == product_ext) return file_filter{std::string{product_file_kind}, {*ext}};
  return file_filter{upper_ascii(*ext), {*ext}};
}

std::string case_insensitive_glob(std::string_view extension) {
  std::string glob = "*.";
  for (char c : extension) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) {
      char lo = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      char up = static_cast<char>(lo - 'a' + 'A');
      glob += '[';
      glob += lo;
      glob += up;
      glob += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Inside brackets a wildcard stands for itself, so "a*" becomes "*.[aA][*]".
      glob += '[';
      glob += c;
      glob += ']';
    } else {
      glob += c;
    }
  }
  return glob;
}

}  // namespace zelvo::commands
