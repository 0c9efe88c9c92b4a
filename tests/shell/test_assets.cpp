/*
 * Compares the embedded asset store with the page folder it should mirror, then checks lookup,
 * serving, content types, policy and decoding. page_files turns the folder into pairs of key and
 * path, and each key goes through find and decode to be compared with what read returns. Tests
 * that need a built page folder or a filled store skip themselves when it is absent, while the
 * last test builds tiny stores by hand and so runs in any build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "shell/asset_store.hpp"
#include "zelvo/config.hpp"

namespace {

namespace fs = std::filesystem;
namespace assets = zelvo::shell::assets;

std::string read(const fs::path& path) {
  // Binary mode prevents newline translation, which would break the byte comparison on some
  // platforms. A file that can't be opened gives an empty string.
  std::ifstream in{path, std::ios::binary};
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::pair<std::string, fs::path>> page_files() {
  std::vector<std::pair<std::string, fs::path>> files;
  fs::path root{ZELVO_PAGE_DIR};
  // A missing folder gives an empty list, which the caller turns into a skip instead of a failure.
  if (!fs::is_directory(root)) return files;
  // Linked folders are entered too, so files reached through a directory symlink also count as
  // page files.
  for (auto it =
           fs::recursive_directory_iterator{root, fs::directory_options::follow_directory_symlink};
       it != fs::recursive_directory_iterator{}; ++it) {
    if (fs::is_regular_file(it->status()))
      files.emplace_back("/" + fs::relative(it->path(), root).generic_string(), it->path());
  }
  return files;
}

TEST(Assets, EveryPageFileIsStoredByteForByte) {
  const auto& store = assets::embedded();
  auto files = page_files();
  if (files.empty()) GTEST_SKIP() << "the page folder is not built";
  // The loop below shows that every page file is stored; the equal count rules out extra entries.
  EXPECT_EQ(store.count, files.size());
  for (const auto& [key, path] : files) {
    const auto* item = assets::find(store, key);
    ASSERT_NE(item, nullptr) << key;
    auto decoded = assets::decode(store, *item);
    ASSERT_TRUE(decoded) << key;
    // A plain boolean check keeps a failure from printing two whole files.
    EXPECT_TRUE(*decoded == read(path)) << key << " differs after decoding";
  }
}

TEST(Assets, PerfectHashPutsEveryKeyInItsOwnSlot) {
  const auto& store = assets::embedded();
  if (store.count == 0) GTEST_SKIP() << "the store is empty";
  // The store must use the same bucket count that bucket_count derives from its number of entries.
  EXPECT_EQ(store.buckets, assets::bucket_count(store.count));
  std::set<std::string> keys;
  for (std::size_t slot = 0; slot < store.count; ++slot) {
    const auto& item = store.entries[slot];
    std::string key{item.key, item.key_size};
    EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
    // Comparing addresses demands this very slot, not merely an entry with an equal key.
    EXPECT_EQ(assets::find(store, key), &item) << key;
  }
}

TEST(Assets, UnknownKeysAreNotFound) {
  const auto& store = assets::embedded();
  // These are near misses: wrong case, a missing or extra slash, a shortened extension, bare
  // folders. "/" belongs here as well, because serve maps it to the index page and find does not.
  for (const char* key : {"", "/", "/nope.html", "index.html", "/index.html/", "/INDEX.HTML",
                          "/index.htm", "/../index.html", "/katex/", "/py/"}) {
    EXPECT_EQ(assets::find(store, key), nullptr) << key;
  }
}

TEST(Assets, RootServesTheIndexPage) {
  const auto& store = assets::embedded();
  if (!assets::find(store, "/index.html")) GTEST_SKIP() << "no index.html in the store";
  auto root = assets::serve(store, "/");
  auto index = assets::serve(store, "/index.html");
  EXPECT_EQ(root.status, 200);
  EXPECT_EQ(root.body, index.body);
  EXPECT_EQ(root.content_type, "text/html; charset=utf-8");
  EXPECT_EQ(root.csp, zelvo::config::csp);
}

TEST(Assets, UnknownPathIsNotFound) {
  auto reply = assets::serve(assets::embedded(), "/no/such/file.js");
  EXPECT_EQ(reply.status, 404);
  EXPECT_EQ(reply.body, "Not found");
  // The error reply carries no policy, unlike the index page.
  EXPECT_TRUE(reply.csp.empty());
}

TEST(Assets, ContentTypesByExtension) {
  // Only a dot in the last path segment counts, so "/dir.js/file" is treated as having no
  // extension. Unknown extensions fall back to the generic binary type.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/w.js", "text/javascript"},
      {"/py/x/pyodide.mjs", "text/javascript"},
      {"/py/x/pyodide.asm.wasm", "application/wasm"},
      {"/katex/katex.min.css", "text/css; charset=utf-8"},
      {"/katex/fonts/KaTeX_Main-Regular.woff2", "font/woff2"},
      {"/favicon.svg", "image/svg+xml"},
      {"/version.json", "application/json"},
      {"/py/x/pyodide-lock.json", "application/json"},
      {"/py/x/python_stdlib.zip", "application/zip"},
      {"/py/x/sympy-1.14.0-py3-none-any.whl", "application/zip"},
      {"/noextension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(assets::content_type(path), type) << path;
}

TEST(Assets, PolicyOnPagesAndScriptsOnly) {
  EXPECT_TRUE(assets::carries_csp("/index.html"));
  EXPECT_TRUE(assets::carries_csp("/help.html"));
  EXPECT_TRUE(assets::carries_csp("/w.js"));
  EXPECT_TRUE(assets::carries_csp("/py/x/pyodide.mjs"));
  EXPECT_FALSE(assets::carries_csp("/themes.css"));
  EXPECT_FALSE(assets::carries_csp("/py/x/pyodide.asm.wasm"));
  EXPECT_FALSE(assets::carries_csp("/version.json"));
}

TEST(Assets, DamagedStreamIsAnErrorNotGarbage) {
  const unsigned char good[] = {0x8f, 0x03, 0x80, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x03};
  const assets::displacement disp{0, 0};
  // The entry gives the key and its length of 6, the start of the data, its 12 stored bytes and
  // the 8 bytes expected after decoding.
  const assets::entry whole{"/x.txt", 6, 0, sizeof good, 8};
  EXPECT_EQ(assets::decode({1, &whole, 1, &disp, 1, good}, whole), "abcdefgh");
  // Only 12 - 4 = 8 stored bytes are offered, so the stream stops early and decode must return no
  // value, not a partial text.
  const assets::entry cut{"/x.txt", 6, 0, sizeof good - 4, 8};
  EXPECT_FALSE(assets::decode({1, &cut, 1, &disp, 1, good}, cut));
  // The stream is complete but yields 8 bytes where the entry promises 9, so the declared size
  // must be checked too.
  const assets::entry wrong_size{"/x.txt", 6, 0, sizeof good, 9};
  EXPECT_FALSE(assets::decode({1, &wrong_size, 1, &disp, 1, good}, wrong_size));
}

}  // namespace
