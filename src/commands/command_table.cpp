/*
 * Maps a command's name or id to its row in the constant table and builds the refusal texts. A
 * name is narrowed down by length and then compared exactly, while an id serves directly as the
 * index. The returned pointers and references lead into the table itself, so they stay valid for
 * the whole run.
 */
#include "command_table.hpp"

namespace zelvo::commands {

namespace {

// Rows must stand in the order of the enum, or an id would yield another command's entry.
const command_info& at(command id) noexcept { return command_table[static_cast<std::size_t>(id)]; }

bool is(std::string_view name, command id) noexcept { return name == at(id).name; }

}  // namespace

// A new command must also be listed under its name's length here; a table row alone is not found.
const command_info* find_command(std::string_view name) noexcept {
  // Grouped by length so that a name is compared with at most three candidates.
  switch (name.size()) {
    case 8:
      if (is(name, command::pdf_page)) return &at(command::pdf_page);
      break;
    case 9:
      for (auto id :
           {command::open_page, command::save_file, command::open_file, command::mcp_reply})
        if (is(name, id)) return &at(id);
      break;
    case 10:
      if (is(name, command::print_page)) return &at(command::print_page);
      break;
    case 12:
      for (auto id : {command::opened_files, command::mcp_settings, command::update_check})
        if (is(name, id)) return &at(id);
      break;
    case 13:
      if (is(name, command::mcp_configure)) return &at(command::mcp_configure);
      break;
    case 14:
      if (is(name, command::update_install)) return &at(command::update_install);
      break;
    default:
      break;
  }
  return nullptr;
}

const command_info& info_of(command id) noexcept { return at(id); }

bool is_plugin_command(std::string_view name) noexcept { return name.starts_with("plugin:"); }

std::string acl_refusal(std::string_view name) {
  return "Command " + std::string{name} + " not allowed by ACL";
}

std::string unknown_command(std::string_view name) {
  return "command " + std::string{name} + " not found";
}

}  // namespace zelvo::commands
