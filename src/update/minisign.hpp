// Minisign signatures: Ed25519 over the file (legacy "Ed") or over its BLAKE2b-512 hash ("ED"),
// and a second signature over the first one and the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvo::update {

struct public_key {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// The key from the base64 text of a whole public-key file (its comment line, then the key line),
// from the key file itself, or from the key line alone. Nothing when it is none of these.
std::optional<public_key> parse_public_key(std::string_view text);

struct verified {
  bool ok{false};
  std::string error{};            // why it was refused (English)
  std::string trusted_comment{};  // when ok
};

// Checks `data` against `signature` (the signature file's text, or the base64 of that text) and
// the key: the key id, the signature over the data, and the one over the trusted comment. When
// `version` is not empty the trusted comment must name it as a whole word.
verified verify(std::string_view data, std::string_view signature, const public_key& key,
                std::string_view version);

// Whether `text` holds `version` with no other version characters glued to it: "zelvo 0.1.7",
// "zelvo-0.1.7.bin" and "v0.1.7" do; "0.1.70", "10.1.7" and "0.1.7-rc.1" do not.
bool names_version(std::string_view text, std::string_view version);

}  // namespace zelvo::update
