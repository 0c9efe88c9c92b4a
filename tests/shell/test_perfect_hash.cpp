/*
 * Builds perfect hash tables in memory with the packer's build_hash and reads them back with the
 * shell's find, so the two sides must agree on the hash. check() does this round trip for one key
 * set, and the tests call it with keys that differ only in a number and with random ones. The
 * remaining tests fix the number of displacement pairs and the empty table.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "shell/asset_store.hpp"
#include "tools/perfect_hash.hpp"

namespace {

namespace assets = zelvo::shell::assets;

std::vector<std::string> similar_keys(std::size_t n) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < n; ++i)
    keys.push_back("/katex/fonts/KaTeX_" + std::to_string(i) + ".woff2");
  return keys;
}

std::vector<std::string> random_keys(std::size_t n, unsigned seed) {
  std::mt19937 random{seed};
  // The set drops repeats, so the loop runs until there are n distinct keys. Characters run from
  // 33 to 126, printable ASCII without the blank, and a fixed seed gives the same keys on each
  // run.
  std::set<std::string> keys;
  while (keys.size() < n) {
    std::string key = "/";
    std::size_t length = 1 + random() % 40;
    for (std::size_t i = 0; i < length; ++i) key.push_back(static_cast<char>(33 + random() % 94));
    keys.insert(key);
  }
  return {keys.begin(), keys.end()};
}

// Builds the table the packer would write and checks every key is found in its own slot.
void check(const std::vector<std::string>& keys) {
  auto ph = assets::build_hash(keys);
  ASSERT_EQ(ph.slot_of_key.size(), keys.size());
  ASSERT_EQ(ph.displacements.size(), assets::bucket_count(keys.size()));
  // Repeated slots collapse in the set, so equal sizes mean that no two keys share one.
  std::set<std::size_t> slots(ph.slot_of_key.begin(), ph.slot_of_key.end());
  EXPECT_EQ(slots.size(), keys.size()) << "two keys share a slot";

  std::vector<assets::entry> entries(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The entry points into the key's own text, so keys must outlive the table.
    entries[ph.slot_of_key[i]] = {keys[i].c_str(), static_cast<std::uint32_t>(keys[i].size()), 0, 0,
                                  0};
  }
  const unsigned char blob[1] = {0};
  assets::table store{
      ph.seed, entries.data(), entries.size(), ph.displacements.data(), ph.displacements.size(),
      blob};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // Comparing addresses proves that the right slot was found, not merely an equal key.
    EXPECT_EQ(assets::find(store, keys[i]), &entries[ph.slot_of_key[i]]) << keys[i];
    // A perfect hash gives an absent key a slot too, so find must compare the key itself before it
    // answers.
    EXPECT_EQ(assets::find(store, keys[i] + "x"), nullptr);
  }
}

TEST(PerfectHash, NoCollisionsForKeySetsOfEverySize) {
  for (std::size_t n : {1, 2, 3, 4, 14, 42, 43, 200, 1000}) {
    SCOPED_TRACE("similar keys, " + std::to_string(n));
    check(similar_keys(n));
  }
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("random keys, seed " + std::to_string(seed));
    check(random_keys(500, seed));
  }
}

TEST(PerfectHash, FortyTwoKeysUseFourteenDisplacementPairs) {
  EXPECT_EQ(assets::bucket_count(42), 14u);
  EXPECT_EQ(assets::build_hash(similar_keys(42)).displacements.size(), 14u);
}

TEST(PerfectHash, EmptySetHasNoTable) {
  auto ph = assets::build_hash({});
  EXPECT_TRUE(ph.displacements.empty());
  // With no entries, find must answer null without reading the null arrays.
  const assets::table store{0, nullptr, 0, nullptr, 0, nullptr};
  EXPECT_EQ(assets::find(store, "/index.html"), nullptr);
}

}  // namespace
