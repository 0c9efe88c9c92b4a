/*
 * Checks the command table and its lookups: exact names with their run mode, near misses that must
 * find nothing, and the split between plugin names and the program's own. The expected names are
 * written out here, so adding or renaming a command means changing these tests with the table.
 */
#include "commands/command_table.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zelvo::commands {
namespace {

struct name_case {
  std::string_view name;
  bool known;
  run_mode runs;
};

TEST(CommandTable, FindsEveryCommandByExactName) {
  const name_case cases[] = {
      {"pdf_page", true, run_mode::task},        {"open_page", true, run_mode::at_once},
      {"save_file", true, run_mode::task},       {"open_file", true, run_mode::task},
      {"mcp_reply", true, run_mode::at_once},    {"print_page", true, run_mode::at_once},
      {"opened_files", true, run_mode::at_once}, {"mcp_settings", true, run_mode::at_once},
      {"update_check", true, run_mode::task},    {"mcp_configure", true, run_mode::task},
      {"update_install", true, run_mode::task},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string{c.name});
    auto* info = find_command(c.name);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->name, c.name);
    EXPECT_EQ(info->runs, c.runs);
    // Compares addresses: the lookup by id must lead to the same table row as the lookup by name.
    EXPECT_EQ(&info_of(info->id), info);
  }
}

TEST(CommandTable, NamesAreEightToFourteenBytesAndNoneHasEleven) {
  std::set<std::string_view> names;
  for (const auto& c : command_table) {
    EXPECT_GE(c.name.size(), 8u);
    EXPECT_LE(c.name.size(), 14u);
    EXPECT_NE(c.name.size(), 11u);
    // The set drops duplicates, so the count after the loop is one of distinct names.
    names.insert(c.name);
  }
  EXPECT_EQ(names.size(), 11u);
}

TEST(CommandTable, OnlySaveFileTakesRawBytes) {
  for (const auto& c : command_table)
    EXPECT_EQ(c.body == body_kind::raw, c.name == "save_file") << c.name;
}

TEST(CommandTable, RefusesNamesThatAreNotExactlyOurs) {
  // Several entries have the length of a real command, such as "Pdf_page" with 8 bytes, so length
  // alone cannot decide. The last one hides a zero-width space.
  const std::string_view refused[] = {
      "",
      "pdf_pag",
      "Pdf_page",
      "pdf_page ",
      " pdf_page",
      "SAVE_FILE",
      "open_files",
      "opened_file",
      "update_checks",
      "mcp_reply2",
      "abcdefghijk",  // 11 bytes: no command has that length
      "opened_filesx",
      "update_instal",
      "plugin:event|listen",
      "plugin:dialog|open",
      "save\xE2\x80\x8B_file",
  };
  for (auto name : refused) EXPECT_EQ(find_command(name), nullptr) << name;
  // The explicit length 9 keeps the NUL in the name, so a comparison that stopped at the NUL would
  // wrongly match.
  std::string with_nul{"pdf_page\0", 9};
  EXPECT_EQ(find_command(with_nul), nullptr);
  // Length 8 ends before the NUL and leaves plain "pdf_page", which must be found.
  std::string truncated{"pdf_page\0x", 8};
  EXPECT_NE(find_command(truncated), nullptr);
}

TEST(CommandTable, PluginNamesAreRefusedByTheAcl) {
  EXPECT_TRUE(is_plugin_command("plugin:window|close"));
  EXPECT_TRUE(is_plugin_command("plugin:opener|open_url"));
  EXPECT_FALSE(is_plugin_command("save_file"));
  EXPECT_FALSE(is_plugin_command("Plugin:window|close"));
  EXPECT_EQ(acl_refusal("plugin:event|emit"), "Command plugin:event|emit not allowed by ACL");
}

}  // namespace
}  // namespace zelvo::commands
