// The program's own page commands: names, how each runs, what body it takes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvo::commands {

enum class command : std::uint8_t {
  pdf_page,
  open_page,
  save_file,
  open_file,
  mcp_reply,
  print_page,
  opened_files,
  mcp_settings,
  update_check,
  mcp_configure,
  update_install,
};

// at_once: runs on the delivering (main) thread and replies before dispatch returns.
// task: runs on the command thread pool; the reply follows when it ends.
enum class run_mode : std::uint8_t { at_once, task };

// json: named arguments in a JSON object; raw: the body's bytes with their headers.
enum class body_kind : std::uint8_t { json, raw };

struct command_info {
  command id;
  std::string_view name;
  run_mode runs;
  body_kind body;
};

inline constexpr std::array<command_info, 11> command_table{{
    {command::pdf_page, "pdf_page", run_mode::task, body_kind::json},
    {command::open_page, "open_page", run_mode::at_once, body_kind::json},
    {command::save_file, "save_file", run_mode::task, body_kind::raw},
    {command::open_file, "open_file", run_mode::task, body_kind::json},
    {command::mcp_reply, "mcp_reply", run_mode::at_once, body_kind::json},
    {command::print_page, "print_page", run_mode::at_once, body_kind::json},
    {command::opened_files, "opened_files", run_mode::at_once, body_kind::json},
    {command::mcp_settings, "mcp_settings", run_mode::at_once, body_kind::json},
    {command::update_check, "update_check", run_mode::task, body_kind::json},
    {command::mcp_configure, "mcp_configure", run_mode::task, body_kind::json},
    {command::update_install, "update_install", run_mode::task, body_kind::json},
}};

// The entry whose name equals `name` byte for byte, or nullptr.
const command_info* find_command(std::string_view name) noexcept;

const command_info& info_of(command id) noexcept;

// Built-in commands of a web-view framework and its plugins are named "plugin:<group>|<cmd>".
// The program grants none of them.
bool is_plugin_command(std::string_view name) noexcept;

// "Command <name> not allowed by ACL"
std::string acl_refusal(std::string_view name);

// The reply for a name that is neither ours nor a plugin's.
std::string unknown_command(std::string_view name);

}  // namespace zelvo::commands
