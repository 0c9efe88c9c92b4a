// The perfect hash of the asset store, shared by the packer and the lookup.
//
// A key hashes to (g, f1, f2) under the table's seed. g picks one of the buckets; each bucket
// has a displacement pair (d1, d2) chosen by the packer so that
// slot = (f1 + d1 * f2 + d2) mod count is a different slot for every key.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelvo::shell::assets {

struct hashes {
  std::uint64_t g;
  std::uint32_t f1;
  std::uint32_t f2;
};

struct displacement {
  std::uint32_t d1;
  std::uint32_t d2;
};

constexpr std::uint64_t mix64(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

constexpr hashes hash_key(std::string_view key, std::uint64_t seed) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix64(seed);
  for (char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  std::uint64_t a = mix64(h ^ seed);
  std::uint64_t b = mix64(a);
  return {a, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)};
}

constexpr std::uint64_t bucket_of(const hashes& h, std::uint64_t buckets) { return h.g % buckets; }

constexpr std::uint64_t slot_of(const hashes& h, const displacement& d, std::uint64_t count) {
  return (static_cast<std::uint64_t>(h.f1) + static_cast<std::uint64_t>(d.d1) * h.f2 + d.d2) %
         count;
}

// Three keys per bucket on average.
constexpr std::uint64_t bucket_count(std::uint64_t count) { return (count + 2) / 3; }

}  // namespace zelvo::shell::assets
