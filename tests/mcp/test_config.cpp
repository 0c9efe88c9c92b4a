/*
 * Checks how the MCP settings are parsed, found, saved, loaded and tidied. The plain tests call
 * functions on strings, while the ConfigFolder tests work on real files under the fixture's root
 * and look at modes, links, locks and killed processes. Several change XDG_CONFIG_HOME or HOME,
 * which the whole process shares, so the paths depend on what a test has set before its call.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <set>

#include "config_home.hpp"
#include "mcp/config.hpp"
#include "platform/posix/os.hpp"

using namespace zelvo::mcp;
namespace fs = std::filesystem;

namespace {

// Builds the expected path by itself and reads and writes the file directly, so a fault in the
// tested save or load cannot hide behind itself.
class ConfigFolder : public ConfigHome {
 protected:
  fs::path file() const { return fs::path{root} / app_identifier / "mcp.json"; }
  void write(const std::string& text) {
    fs::create_directories(file().parent_path());
    std::ofstream{file()} << text;
  }
  // A missing file reads as empty text, which equals no valid settings text and so fails the
  // comparisons.
  std::string read() {
    std::ifstream in{file()};
    return {std::istreambuf_iterator<char>{in}, {}};
  }
};

}  // namespace

// Each member is judged on its own, and a wrong one falls back without spoiling the rest. Ports
// must be whole numbers from 1024 to 65535, so 1023, 9000.0 and "9000" all give 8768. Text that is
// not a JSON object gives every default.
TEST(McpConfigParse, MembersTakeTheirDefaultsWhenWrong) {
  struct Case {
    const char* text;
    McpConfig want;
  } cases[] = {
      {R"({"port":80})", {"", 8768, false}},
      {R"({"port":9000.0})", {"", 8768, false}},
      {R"({"port":"9000"})", {"", 8768, false}},
      {R"({"port":-1})", {"", 8768, false}},
      {R"({"port":1023})", {"", 8768, false}},
      {R"({"port":1024})", {"", 1024, false}},
      {R"({"port":65535})", {"", 65535, false}},
      {R"({"port":65536})", {"", 8768, false}},
      {R"({"enabled":"true","key":5})", {"", 8768, false}},
      {R"({"enabled":true,"key":"abc","port":9100,"other":1})", {"abc", 9100, true}},
      {R"([1,2])", {"", 8768, false}},
      {R"(not json)", {"", 8768, false}},
      {"", {"", 8768, false}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_mcp_config(c.text), c.want) << c.text;
}

TEST(McpConfigParse, FileTextIsCompactWithSortedKeys) {
  EXPECT_EQ(mcp_config_json({"k1", 9000, true}), R"({"enabled":true,"key":"k1","port":9000})");
  EXPECT_EQ(mcp_config_json({}), R"({"enabled":false,"key":"","port":8768})");
}

TEST(McpKey, ThirtyTwoLowercaseHexAndNeverRepeats) {
  std::set<std::string> seen;
  const std::regex hex{"^[0-9a-f]{32}$"};
  for (int i = 0; i < 200; ++i) {
    auto k = new_mcp_key();
    EXPECT_TRUE(std::regex_match(k, hex)) << k;
    seen.insert(k);
  }
  // The set drops repeats, so a size of 200 means 200 different keys. At 32 hex digits, or 128
  // bits, a chance repeat is not a concern.
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(ConfigFolder, PathFollowsXdgConfigHome) {
  EXPECT_EQ(*mcp_config_path(), file().string());
  setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored, as XDG says
  // HOME takes over once XDG_CONFIG_HOME is ignored, with .config added below it.
  setenv("HOME", root.c_str(), 1);
  EXPECT_EQ(*mcp_config_path(),
            (fs::path{root} / ".config" / app_identifier / "mcp.json").string());
}

TEST_F(ConfigFolder, NoHomeMeansNoPathAndSaveFails) {
  unsetenv("XDG_CONFIG_HOME");
  // Copied before unsetenv, since the pointer from getenv need not stay valid, and put back at the
  // end for later tests in this process.
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  unsetenv("HOME");
  EXPECT_FALSE(mcp_config_path());
  EXPECT_EQ(save_mcp_config({}), std::optional<std::string>{"no config folder"});
  // Loading reports no error of its own: without a path it gives the defaults.
  EXPECT_EQ(load_mcp_config(), McpConfig{});
  if (!home.empty()) setenv("HOME", home.c_str(), 1);
}

TEST_F(ConfigFolder, SaveWritesExactTextWithPrivateModes) {
  ASSERT_FALSE(save_mcp_config({"0123456789abcdef0123456789abcdef", 9123, true}));
  EXPECT_EQ(read(), R"({"enabled":true,"key":"0123456789abcdef0123456789abcdef","port":9123})");
  struct stat st {};
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds. The file contains the key, so only
  // its owner may read it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(load_mcp_config(), (McpConfig{"0123456789abcdef0123456789abcdef", 9123, true}));
  // No temporary file is left behind.
  int n = 0;
  // Counts every entry in the folder; mcp.json itself has to be the only one.
  for (auto& e : fs::directory_iterator{file().parent_path()}) (void)e, ++n;
  EXPECT_EQ(n, 1);
}

TEST_F(ConfigFolder, SaveTightensAnOpenFolder) {
  fs::create_directories(file().parent_path());
  // The folder already exists with wider access, so the save has to set the mode itself and not
  // only when it creates the folder.
  chmod(file().parent_path().c_str(), 0755);
  ASSERT_FALSE(save_mcp_config({}));
  struct stat st {};
  ASSERT_EQ(stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(ConfigFolder, SaveIntoAFileGivesTheSystemMessage) {
  std::ofstream{fs::path{root} / "plain"} << "x";
  // A plain file stands where the config folder should be, so creating a folder below it fails
  // with ENOTDIR, whose system text is expected.
  setenv("XDG_CONFIG_HOME", (fs::path{root} / "plain").c_str(), 1);
  auto err = save_mcp_config({});
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, "Not a directory");
}

TEST_F(ConfigFolder, KillDuringSaveLeavesAWholeFile) {
  const McpConfig a{std::string(32, 'a'), 9001, true}, b{std::string(32, 'b'), 9002, false};
  // Saved once up front, so that even a child killed before its first save leaves a whole file to
  // read.
  ASSERT_FALSE(save_mcp_config(a));
  for (int round = 0; round < 20; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Alternates two settings until it is killed, so any mix or cut of the two texts would
      // differ from both.
      for (int i = 0;; ++i) save_mcp_config(i % 2 ? a : b);
    }
    // The delay grows from 2 ms to 15.3 ms over the 20 rounds, to hit the save at different
    // points.
    usleep(2000 + round * 700);
    kill(child, SIGKILL);
    // The file is read only after the child is gone, so nothing can change it meanwhile.
    waitpid(child, nullptr, 0);
    std::string text = read();
    EXPECT_TRUE(text == mcp_config_json(a) || text == mcp_config_json(b)) << text;
  }
}

TEST(PosixTcpTable, PeerUidComesFromTheServerEndOrTheListener) {
  // 127.0.0.1:8768 listening as uid 1000, and the server end of a connection from port 40000.
  const std::string table =
      "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
      "inode\n"
      "   0: 0100007F:2240 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
      "1 1\n"
      "   1: 0100007F:2240 0100007F:9C40 01 00000000:00000000 00:00000000 00000000  1001        0 "
      "2 1\n"
      "   2: 0100007F:9C40 0100007F:2240 01 00000000:00000000 00:00000000 00000000     0        0 "
      "3 1\n";
  // Row 1 is the server's end of this connection, so its 1001 wins over the listener's 1000. Row 2
  // is the client's own end and must not be taken.
  EXPECT_EQ(zelvo::posix::loopback_peer_uid_in(table, 8768, 40000), 1001u);
  // No row has port 40001 as its peer, so the listener's owner is the answer.
  EXPECT_EQ(zelvo::posix::loopback_peer_uid_in(table, 8768, 40001), 1000u);
  EXPECT_FALSE(zelvo::posix::loopback_peer_uid_in(table, 8769, 40000));
  const std::string two_owners = table +
                                 "   3: 00000000:2240 00000000:0000 0A 00000000:00000000 "
                                 "00:00000000 00000000  1002        0 4 1\n";
  // Two listeners with different owners on one port leave the owner open, so there is no answer
  // rather than a guess.
  EXPECT_FALSE(zelvo::posix::loopback_peer_uid_in(two_owners, 8768, 40001));
}

TEST_F(ConfigFolder, OnlyASmallRegularFileIsRead) {
  fs::create_directories(file().parent_path());
  const McpConfig fallback{};
  // Each entry puts something unfit at the settings path. The oversized one holds valid settings
  // followed by blanks, so only its size can explain the defaults.
  struct Case {
    const char* name;
    std::function<void()> make;
  } cases[] = {
      {"fifo", [&] { ASSERT_EQ(mkfifo(file().c_str(), 0600), 0); }},
      {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file()); }},
      {"folder", [&] { fs::create_directory(file()); }},
      {"too large",
       [&] {
         write(R"({"enabled":true,"key":"k","port":9000})" + std::string(settings_size_limit, ' '));
       }},
  };
  for (const auto& c : cases) {
    // Removes a link itself and not its target, and does nothing when the path is absent, as in
    // the first round.
    fs::remove_all(file());
    c.make();
    // Nothing blocks: a FIFO without a writer would hang an ordinary open.
    auto loaded = std::async(std::launch::async, [] { return load_mcp_config(); });
    ASSERT_EQ(loaded.wait_for(std::chrono::seconds{30}), std::future_status::ready) << c.name;
    EXPECT_EQ(loaded.get(), fallback) << c.name;
  }
  fs::remove_all(file());
  fs::create_symlink(fs::path{root} / "real.json", file());
  std::ofstream{fs::path{root} / "real.json"} << R"({"enabled":true,"key":"k","port":9000})";
  EXPECT_EQ(load_mcp_config(), (McpConfig{"k", 9000, true}));  // a link to a file is followed
}

TEST_F(ConfigFolder, StartTightensModesAndRemovesStaleTemporaries) {
  write(R"({"enabled":false,"key":"0123456789abcdef0123456789abcdef","port":9000})");
  chmod(file().parent_path().c_str(), 0755);
  chmod(file().c_str(), 0644);
  const fs::path stale = file().string() + ".tmp-AbC123", live = file().string() + ".tmp-LiVe12";
  std::ofstream{stale} << "{\"key\":\"old secret\"}";
  std::ofstream{live} << "{}";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes{5};
  // Both temporaries get the same age, so only the lock can explain why one survives.
  fs::last_write_time(stale, old);
  fs::last_write_time(live, old);
  int held = open(live.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A flock belongs to the open file, not the process, so the tidy-up finds it taken although it
  // runs in this same process.
  ASSERT_EQ(flock(held, LOCK_EX), 0);  // a save in progress holds its file
  // Has ".tmp-" in its name but does not begin with mcp.json, so it must be left alone.
  const fs::path other = fs::path{root} / app_identifier / "notes.tmp-1";
  std::ofstream{other} << "x";

  tidy_mcp_settings();
  struct stat st {};
  ASSERT_EQ(stat(file().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
  close(held);
}

TEST_F(ConfigFolder, KeysThatAreNotKeys) {
  // Upper-case digits are accepted here, although new_mcp_key makes only lower-case ones.
  for (const char* k : {"0123456789abcdef0123456789abcdef", "0123456789ABCDEF0123456789abcdef"})
    EXPECT_TRUE(is_well_formed_key(k)) << k;
  // Besides the empty and one-letter texts these are 31 digits, 32 characters with a "g", and 33
  // digits.
  for (const char* k : {"", "a", "0123456789abcdef0123456789abcde",
                        "0123456789abcdef0123456789abcdeg", "0123456789abcdef0123456789abcdef0"})
    EXPECT_FALSE(is_well_formed_key(k)) << k;
}
