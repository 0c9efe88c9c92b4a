/*
 * Checks which folder is offered by default, using real folders on disk, and how asset paths
 * become app addresses. The fixture builds a home with a documents folder under the temporary
 * directory for each test and removes it afterwards, so a test may delete or replace parts of it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "shell/app.hpp"

namespace {

namespace fs = std::filesystem;
using zelvo::shell::app_url;
using zelvo::shell::choose_default_folder;

class Folders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart. Tests within one process
    // reuse the path, which is why TearDown must empty it.
    m_root = fs::temp_directory_path() / ("zelvo-folders-" + std::to_string(::getpid()));
    fs::create_directories(m_root / "home" / "Έγγραφα");
  }
  void TearDown() override { fs::remove_all(m_root); }
  fs::path m_root;
};

TEST_F(Folders, DocumentsWhenItExists) {
  auto docs = m_root / "home" / "Έγγραφα";
  EXPECT_EQ(choose_default_folder(docs, m_root / "home"), docs);
}

TEST_F(Folders, HomeWhenDocumentsWasRemoved) {
  auto docs = m_root / "home" / "Έγγραφα";
  fs::remove(docs);
  EXPECT_EQ(choose_default_folder(docs, m_root / "home"), m_root / "home");
}

TEST_F(Folders, HomeWhenDocumentsIsAFileOrUnknown) {
  auto file = m_root / "home" / "Documents";
  // The unnamed stream closes at the end of this statement, so the file exists before the folder
  // is chosen.
  std::ofstream{file} << "not a folder";
  EXPECT_EQ(choose_default_folder(file, m_root / "home"), m_root / "home");
  EXPECT_EQ(choose_default_folder(std::nullopt, m_root / "home"), m_root / "home");
  // An empty path counts as no documents folder, just like nullopt.
  EXPECT_EQ(choose_default_folder(fs::path{}, m_root / "home"), m_root / "home");
}

TEST_F(Folders, NoneWithoutEither) {
  EXPECT_EQ(choose_default_folder(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(choose_default_folder(m_root / "missing", std::nullopt), std::nullopt);
}

TEST(AppUrl, AssetPathsBecomeAppAddresses) {
  // Text before a colon counts as a scheme only if it starts with a letter: "a:b/c" stays as it
  // is, while "1x:y" is taken as an asset path. A leading slash is not doubled, and a fragment is
  // kept.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "zelvo://localhost/index.html"},
      {"/help.html", "zelvo://localhost/help.html"},
      {"help.html#/gym?k=eq", "zelvo://localhost/help.html#/gym?k=eq"},
      {"zelvo://localhost/help.html", "zelvo://localhost/help.html"},
      {"https://example.org/", "https://example.org/"},
      {"a:b/c", "a:b/c"},
      {"1x:y", "zelvo://localhost/1x:y"},
  };
  for (const auto& [address, url] : cases) EXPECT_EQ(app_url(address), url) << address;
}

}  // namespace
