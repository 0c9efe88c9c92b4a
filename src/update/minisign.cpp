/*
 * Checks minisign signatures with libsodium. parse_public_key() yields the key that verify()
 * needs; both accept the text form or that text wrapped once more in base64. verify() goes step by
 * step and stops at the first refusal: format, key id, signature over the data, signature over the
 * trusted comment, and last the version named in that comment.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <vector>

namespace zelvo::update {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment: ";
constexpr std::string_view trusted_prefix = "trusted comment: ";

bool sodium_ready() {
  // sodium_init returns 0 or 1 when the library is usable and -1 on failure. The result is kept,
  // so a failure is not retried.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::vector<unsigned char>> base64(std::string_view text) {
  if (!sodium_ready()) return std::nullopt;
  std::vector<unsigned char> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  const char* end = nullptr;
  // Whitespace is skipped, also inside the text. The end pointer must reach the end of the input,
  // since libsodium may stop at a foreign character and still report success.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// The views point into text, which must outlive them. "a\r\n\nb\n\n" gives "a", "" and "b": empty
// lines at the end are dropped, those in between count.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

bool starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::optional<public_key> key_line(std::string_view line) {
  auto raw = base64(line);
  // 42 bytes are the two letters "Ed", an 8-byte key id and a 32-byte Ed25519 key.
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd') return std::nullopt;
  public_key k;
  std::memcpy(k.key_id.data(), raw->data() + 2, 8);
  std::memcpy(k.key.data(), raw->data() + 10, 32);
  return k;
}

std::string as_text(const std::vector<unsigned char>& v) { return std::string(v.begin(), v.end()); }

bool version_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
         c == '-' || c == '+';
}
bool alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool names_version(std::string_view text, std::string_view version) {
  if (version.empty()) return false;
  for (auto at = text.find(version); at != std::string_view::npos;
       at = text.find(version, at + 1)) {
    // Before: nothing, a separator, or a "v" that itself starts a word ("v0.1.7", "zelvo-0.1.7").
    bool left = at == 0 || (!alnum(text[at - 1]) && text[at - 1] != '.' && text[at - 1] != '+');
    if (!left && (text[at - 1] == 'v' || text[at - 1] == 'V'))
      left = at == 1 || !alnum(text[at - 2]);
    // After: nothing, a separator, or a dot that starts a file extension ("0.1.7.bin").
    auto end = at + version.size();
    bool right = end == text.size() || !version_char(text[end]);
    if (!right && text[end] == '.' && end + 1 < text.size())
      right = alnum(text[end + 1]) && !(text[end + 1] >= '0' && text[end + 1] <= '9');
    if (left && right) return true;
  }
  return false;
}

std::optional<public_key> parse_public_key(std::string_view text) {
  auto parse_file = [](std::string_view file) -> std::optional<public_key> {
    auto ls = lines(file);
    if (ls.size() == 2 && starts(ls[0], untrusted_prefix)) return key_line(ls[1]);
    if (ls.size() == 1) return key_line(ls[0]);
    return std::nullopt;
  };
  // The plain forms go first, because a bare key line is valid base64 itself and would decode to
  // raw bytes instead of text.
  if (auto k = parse_file(text)) return k;
  if (auto decoded = base64(text)) return parse_file(as_text(*decoded));
  return std::nullopt;
}

verified verify(std::string_view data, std::string_view signature, const public_key& key,
                std::string_view version) {
  auto refuse = [](std::string why) { return verified{false, std::move(why), {}}; };
  if (!sodium_ready()) return refuse("the signature could not be checked: no crypto library");

  // Declared outside the branch because the views in ls may point into it until the end of the
  // function.
  std::string decoded;
  auto ls = lines(signature);
  if (ls.empty() || !starts(ls[0], untrusted_prefix)) {
    auto raw = base64(signature);
    if (!raw) return refuse("the signature is not a minisign signature");
    decoded = as_text(*raw);
    ls = lines(decoded);
  }
  if (ls.size() != 4 || !starts(ls[0], untrusted_prefix) || !starts(ls[2], trusted_prefix))
    return refuse("the signature is not a minisign signature");

  auto sig = base64(ls[1]);
  // 74 bytes are two algorithm letters, the 8-byte key id and the 64-byte signature.
  if (!sig || sig->size() != 74) return refuse("the signature is not a minisign signature");
  bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return refuse("the signature uses an unknown algorithm");
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
    return refuse("the update is signed with another key");

  const unsigned char* sig_bytes = sig->data() + 10;
  int bad;
  // With "ED" the signature covers the 64-byte BLAKE2b hash of the data, with "Ed" the data
  // itself.
  if (prehashed) {
    unsigned char hash[crypto_generichash_BYTES_MAX];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    bad = crypto_sign_verify_detached(sig_bytes, hash, sizeof hash, key.key.data());
  } else {
    bad =
        crypto_sign_verify_detached(sig_bytes, reinterpret_cast<const unsigned char*>(data.data()),
                                    data.size(), key.key.data());
  }
  if (bad) return refuse("the signature does not match the downloaded file");

  auto comment = ls[2].substr(trusted_prefix.size());
  auto global = base64(ls[3]);
  if (!global || global->size() != crypto_sign_BYTES)
    return refuse("the signature's trusted comment is not signed");
  // The second signature covers the first signature followed by the comment, which ties the
  // comment to this file: one taken from another signature fails here.
  std::vector<unsigned char> signed_part(sig_bytes, sig_bytes + crypto_sign_BYTES);
  signed_part.insert(signed_part.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_part.data(), signed_part.size(),
                                  key.key.data()))
    return refuse("the signature's trusted comment does not match its signature");

  // Runs only after the comment has been verified, since the version is read from it. An empty
  // version skips the comparison.
  if (!version.empty() && !names_version(comment, version))
    return refuse("the signature was made for another version than " + std::string{version});
  return verified{true, {}, std::string{comment}};
}

}  // namespace zelvo::update
