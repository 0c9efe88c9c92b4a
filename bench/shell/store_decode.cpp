// Decodes every blob of the embedded store and prints the time and throughput; with --dump DIR
// it writes each brotli stream to DIR so that `brotli -d` can decode the same bytes.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/asset_store.hpp"

int main(int argc, char** argv) {
  namespace assets = zelvo::shell::assets;
  const auto& store = assets::embedded();
  if (argc == 3 && std::string{argv[1]} == "--dump") {
    std::filesystem::create_directories(argv[2]);
    for (std::size_t i = 0; i < store.count; ++i) {
      const auto& e = store.entries[i];
      std::ofstream out{std::filesystem::path{argv[2]} / (std::to_string(i) + ".br"),
                        std::ios::binary};
      out.write(reinterpret_cast<const char*>(store.blob + e.offset),
                static_cast<std::streamsize>(e.stored));
    }
    return 0;
  }
  int rounds = argc == 2 ? std::stoi(argv[1]) : 1;
  std::uint64_t bytes = 0;
  auto start = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    for (std::size_t i = 0; i < store.count; ++i) {
      auto decoded = assets::decode(store, store.entries[i]);
      if (!decoded) {
        std::fprintf(stderr, "damaged blob %s\n", store.entries[i].key);
        return 1;
      }
      bytes += decoded->size();
    }
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%llu %.6f\n", static_cast<unsigned long long>(bytes), seconds);
  return 0;
}
