/*
 * Turns a request path into a complete reply from the embedded table. serve maps the root to the
 * index page, find probes a single slot, decode unpacks that entry's brotli stream, and
 * content_type and carries_csp derive the headers from the same path. The table is only read, and
 * each reply owns its body.
 */
#include "shell/asset_store.hpp"

#include <brotli/decode.h>

#include <array>
#include <utility>

#include "zelvo/config.hpp"

namespace zelvo::shell::assets {

const entry* find(const table& store, std::string_view key) {
  // Both counts are divisors in the modulo steps below, so an empty table has to leave before
  // them.
  if (store.count == 0 || store.buckets == 0) return nullptr;
  auto h = hash_key(key, store.seed);
  const auto& d = store.displacements[bucket_of(h, store.buckets)];
  const entry& candidate = store.entries[slot_of(h, d, store.count)];
  // An unknown key also lands on some occupied slot; only this comparison tells a hit from a miss.
  if (std::string_view{candidate.key, candidate.key_size} != key) return nullptr;
  return &candidate;
}

std::optional<std::string> decode(const table& store, const entry& item) {
  std::string out(item.size, '\0');
  std::size_t decoded = item.size;
  auto status = BrotliDecoderDecompress(item.stored, store.blob + item.offset, &decoded,
                                        reinterpret_cast<std::uint8_t*>(out.data()));
  // The decoder may succeed with fewer bytes than size, which would leave trailing zeros in the
  // body, so the length must match too.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != item.size) return std::nullopt;
  return out;
}

std::string_view content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> types{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"wasm", "application/wasm"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"zip", "application/zip"},
      {"whl", "application/zip"},
      {"gz", "application/gzip"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"ico", "image/x-icon"},
      {"txt", "text/plain; charset=utf-8"},
      {"pdf", "application/pdf"},
      {"map", "application/json"},
  }};
  auto slash = path.rfind('/');
  // Cutting to the file name first keeps a dot in a directory from counting: "/v1.2/readme" has no
  // extension and gets the fallback type.
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    auto ext = name.substr(dot + 1);
    for (const auto& [known, type] : types) {
      if (ext == known) return type;
    }
  }
  return "application/octet-stream";
}

bool carries_csp(std::string_view path) {
  auto type = content_type(path);
  return type.starts_with("text/html") || type == "text/javascript";
}

response serve(const table& store, std::string_view path) {
  // Rewritten before the lookup because the content type and policy below also depend on the
  // extension.
  if (path == "/") path = "/index.html";
  const entry* item = find(store, path);
  if (item == nullptr) return {404, "text/plain; charset=utf-8", {}, "Not found"};
  auto body = decode(store, *item);
  if (!body) return {500, "text/plain; charset=utf-8", {}, "Damaged asset"};
  response reply{200, std::string{content_type(path)}, {}, std::move(*body)};
  if (carries_csp(path)) reply.csp = std::string{config::csp};
  return reply;
}

}  // namespace zelvo::shell::assets
