// The embedded asset store: every page file, brotli-compressed, under its path from the site root.
//
// The packer (src/tools/zelvo_pack.cpp) writes the table and one blob of all compressed files at
// build time; the blob is linked in with .incbin. Lookups are one perfect-hash probe; files are
// decompressed per request.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/asset_hash.hpp"

namespace zelvo::shell::assets {

struct entry {
  const char* key;  // "/index.html"
  std::uint32_t key_size;
  std::uint64_t offset;  // of the brotli stream in the blob
  std::uint64_t stored;  // compressed size
  std::uint64_t size;    // decompressed size
};

struct table {
  std::uint64_t seed;
  const entry* entries;  // in slot order
  std::size_t count;
  const displacement* displacements;  // one per bucket
  std::size_t buckets;
  const unsigned char* blob;
};

// The store linked into the program.
const table& embedded();

// The entry of `key`, or null when the store has none.
const entry* find(const table& store, std::string_view key);

// The file of `item`, decompressed; none when its stream is damaged.
std::optional<std::string> decode(const table& store, const entry& item);

// Content type by the path's extension.
std::string_view content_type(std::string_view path);

// Whether a reply for the path carries the content-security policy: pages and scripts (a worker
// obeys the policy of its own script's response).
bool carries_csp(std::string_view path);

struct response {
  int status{200};
  std::string content_type{};
  std::string csp{};  // empty: no policy header
  std::string body{};
};

// The reply for one request path of the app scheme ("/" stands for "/index.html"); an unknown
// path is 404 "Not found", a damaged stream 500.
response serve(const table& store, std::string_view path);

}  // namespace zelvo::shell::assets
