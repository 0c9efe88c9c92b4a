// Packs the built page folder into the asset store: every file brotli-compressed (quality 11;
// the engine's memory snapshot, the gzip-compressed files and the zips at quality 5: their
// bytes are compressed already, and quality 11 gains about 1% on them but packs slowly and
// decodes four times slower, 60 ms for the SymPy wheel), one blob of all streams, and a
// perfect-hash table of their paths.
//
//   zelvo_pack <page folder> <output folder>
//
// Writes <output>/assets.bin, <output>/assets_table.cpp and <output>/assets.txt (one line per
// file: key, size, stored size). Files are rewritten only when their content changes; compressed
// streams are kept in <output>/cache/ by content hash, so a rebuild recompresses only new files.
#include <brotli/encode.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "shell/asset_hash.hpp"
#include "tools/perfect_hash.hpp"

namespace fs = std::filesystem;
using namespace zelvo::shell::assets;

namespace {

struct file {
  std::string key;
  fs::path path;
  std::string data;
  std::string stream;
};

std::string read_file(const fs::path& path) {
  std::ifstream in{path, std::ios::binary};
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

void write_if_changed(const fs::path& path, const std::string& content) {
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) == content.size() &&
      read_file(path) == content)
    return;
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out{tmp, std::ios::binary | std::ios::trunc};
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, path);
}

std::string content_hash(const std::string& data) {
  std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  for (unsigned char c : data) {
    a = (a ^ c) * 0x100000001b3ULL;
    b = (b ^ c) * 0x100000001b3ULL ^ (b >> 29);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%016llx%016llx-%zu", static_cast<unsigned long long>(mix64(a)),
                static_cast<unsigned long long>(mix64(b)), data.size());
  return text;
}

int quality_of(const std::string& key) {
  for (const char* packed : {".snap", ".gz", ".whl", ".zip"}) {
    if (key.ends_with(packed)) return 5;
  }
  return BROTLI_MAX_QUALITY;
}

std::string compress(const std::string& data, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(data.size());
  if (size == 0) size = data.size() + 1024;
  std::string out(size, '\0');
  int window = BROTLI_MAX_WINDOW_BITS;
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("brotli failed");
  out.resize(size);
  return out;
}

std::vector<file> collect(const fs::path& root) {
  std::vector<file> files;
  if (!fs::is_directory(root)) return files;
  for (auto it =
           fs::recursive_directory_iterator{root, fs::directory_options::follow_directory_symlink};
       it != fs::recursive_directory_iterator{}; ++it) {
    if (!fs::is_regular_file(it->status())) continue;
    std::string key = "/" + fs::relative(it->path(), root).generic_string();
    files.push_back({key, it->path(), {}, {}});
  }
  std::sort(files.begin(), files.end(), [](const file& a, const file& b) { return a.key < b.key; });
  return files;
}

// Cached streams are named by content and quality.
std::string stream_name(const file& f) {
  int quality = quality_of(f.key);
  return content_hash(f.data) +
         (quality == BROTLI_MAX_QUALITY ? "" : "-q" + std::to_string(quality)) + ".br";
}

void compress_all(std::vector<file>& files, const fs::path& cache) {
  fs::create_directories(cache);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::string failure;
  auto work = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      try {
        auto& f = files[i];
        f.data = read_file(f.path);
        fs::path cached = cache / stream_name(f);
        std::error_code ec;
        if (fs::exists(cached, ec)) {
          f.stream = read_file(cached);
        } else {
          f.stream = compress(f.data, quality_of(f.key));
          write_if_changed(cached, f.stream);
        }
      } catch (const std::exception& e) {
        if (!failed.exchange(true)) failure = e.what();
      }
    }
  };
  unsigned n = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < n; ++i) threads.emplace_back(work);
  for (auto& t : threads) t.join();
  if (failed) throw std::runtime_error(failure);

  // Streams of files that are no longer in the folder are dropped from the cache.
  std::vector<std::string> used;
  for (const auto& f : files) used.push_back(stream_name(f));
  for (const auto& item : fs::directory_iterator{cache}) {
    auto name = item.path().filename().string();
    if (std::find(used.begin(), used.end(), name) == used.end()) fs::remove(item.path());
  }
}

std::string c_string(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c >= 0x20 && c < 0x7f && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out += esc;
    }
  }
  return out + "\"";
}

std::string table_source(const std::vector<file>& files, const perfect_hash& ph,
                         const std::vector<std::uint64_t>& offsets) {
  std::ostringstream src;
  src << "// Generated by zelvo_pack: the asset store's table. Do not edit.\n"
      << "#include \"shell/asset_store.hpp\"\n\n"
      << "extern \"C\" const unsigned char zelvo_asset_blob[];\n\n"
      << "namespace zelvo::shell::assets {\n\nnamespace {\n\n";
  const std::size_t n = files.size();
  if (n > 0) {
    std::vector<std::size_t> file_at(n);
    for (std::size_t i = 0; i < n; ++i) file_at[ph.slot_of_key[i]] = i;
    src << "const entry k_entries[" << n << "] = {\n";
    for (std::size_t s = 0; s < n; ++s) {
      const auto& f = files[file_at[s]];
      src << "    {" << c_string(f.key) << ", " << f.key.size() << ", " << offsets[file_at[s]]
          << "ULL, " << f.stream.size() << "ULL, " << f.data.size() << "ULL},\n";
    }
    src << "};\n\nconst displacement k_displacements[" << ph.displacements.size() << "] = {\n";
    for (const auto& d : ph.displacements) src << "    {" << d.d1 << ", " << d.d2 << "},\n";
    src << "};\n\n";
  }
  src << "}  // namespace\n\nconst table& embedded() {\n"
      << "  static const table store{" << ph.seed << "ULL, " << (n ? "k_entries" : "nullptr")
      << ", " << n << ", " << (n ? "k_displacements" : "nullptr") << ", " << ph.displacements.size()
      << ", zelvo_asset_blob};\n  return store;\n}\n\n}  // namespace zelvo::shell::assets\n";
  return src.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zelvo_pack <page folder> <output folder>\n";
    return 2;
  }
  try {
    fs::path root = argv[1];
    fs::path out = argv[2];
    fs::create_directories(out);
    auto files = collect(root);
    if (files.empty()) {
      std::cerr << "zelvo_pack: warning: no page files in " << root.string()
                << ": the store is empty\n";
    }
    compress_all(files, out / "cache");
    std::vector<std::string> keys;
    for (const auto& f : files) keys.push_back(f.key);
    auto ph = build_hash(keys);

    std::string blob;
    std::vector<std::uint64_t> offsets;
    std::ostringstream list;
    for (const auto& f : files) {
      offsets.push_back(blob.size());
      blob += f.stream;
      list << f.key << ' ' << f.data.size() << ' ' << f.stream.size() << '\n';
    }
    write_if_changed(out / "assets.bin", blob);
    write_if_changed(out / "assets_table.cpp", table_source(files, ph, offsets));
    write_if_changed(out / "assets.txt", list.str());
    std::cout << "zelvo_pack: " << files.size() << " files, " << blob.size() << " bytes stored\n";
  } catch (const std::exception& e) {
    std::cerr << "zelvo_pack: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
