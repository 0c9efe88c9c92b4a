// Semantic versions (MAJOR.MINOR.PATCH, an optional pre-release and build), compared by precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::update {

struct semver {
  std::uint64_t major{0}, minor{0}, patch{0};
  std::vector<std::string> pre{};  // dot-separated identifiers; empty for a release
  std::string build{};             // ignored by comparison

  // Nothing when `text` is not a semantic version (a leading "v" is allowed).
  static std::optional<semver> parse(std::string_view text);
  std::string str() const;
};

// Precedence: numbers first, then a release above its pre-releases, then the pre-release
// identifiers one by one (numeric below alphanumeric, numbers by value, text by bytes).
std::strong_ordering compare(const semver& a, const semver& b);

}  // namespace zelvo::update
