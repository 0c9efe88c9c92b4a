// Finds the perfect hash of the asset store for a set of distinct keys: a seed and one
// displacement pair per bucket such that every key lands in a slot of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/asset_hash.hpp"

namespace zelvo::shell::assets {

// displacements is indexed by bucket. slot_of_key follows the order of the input keys and is a
// permutation of 0 to n - 1. With no keys both stay empty and seed stays 0.
struct perfect_hash {
  std::uint64_t seed{0};
  std::vector<displacement> displacements;
  std::vector<std::size_t> slot_of_key;  // key index -> slot
};

// The keys must be distinct: two equal keys hash alike under every seed, so their bucket never
// fits and the loop over seeds has no other exit.
inline perfect_hash build_hash(const std::vector<std::string>& keys) {
  perfect_hash ph;
  const std::uint64_t n = keys.size();
  if (n == 0) return ph;
  const std::uint64_t buckets = bucket_count(n);
  for (std::uint64_t seed = 1;; ++seed) {
    std::vector<hashes> h(n);
    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t i = 0; i < n; ++i) {
      h[i] = hash_key(keys[i], seed);
      members[bucket_of(h[i], buckets)].push_back(i);
    }
    std::vector<std::size_t> order(buckets);
    for (std::size_t b = 0; b < buckets; ++b) order[b] = b;
    // Fuller buckets go first, while more slots are free; a bucket with a single key is easier to
    // fit late. The stable sort keeps equal sizes in bucket order, so the same input gives the
    // same table.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return members[a].size() > members[b].size();
    });
    std::vector<bool> taken(n, false);
    std::vector<displacement> disp(buckets, displacement{0, 0});
    std::vector<std::size_t> slots(n);
    bool ok = true;
    for (std::size_t b : order) {
      if (members[b].empty()) continue;
      bool placed = false;
      for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
        for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
          displacement d{d1, d2};
          // The slots of this bucket are collected here and marked in taken only once all its keys
          // fit, so a failed pair leaves nothing to undo.
          std::vector<std::size_t> tried;
          bool fits = true;
          for (std::size_t i : members[b]) {
            auto s = slot_of(h[i], d, n);
            if (taken[s] || std::find(tried.begin(), tried.end(), s) != tried.end()) {
              fits = false;
              break;
            }
            tried.push_back(s);
          }
          if (!fits) continue;
          for (std::size_t k = 0; k < tried.size(); ++k) {
            taken[tried[k]] = true;
            slots[members[b][k]] = tried[k];
          }
          disp[b] = d;
          placed = true;
        }
      }
      if (!placed) {
        // One bucket that fits under no pair rules out the seed; the next seed changes the hashes,
        // so all buckets are built again.
        ok = false;
        break;
      }
    }
    if (ok) {
      ph.seed = seed;
      ph.displacements = std::move(disp);
      ph.slot_of_key = std::move(slots);
      return ph;
    }
  }
}

}  // namespace zelvo::shell::assets
