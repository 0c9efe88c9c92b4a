// open_file, save_file and opened_files: native file access for the page.
#pragma once

#include "dispatcher.hpp"
#include "file_names.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zelvo::commands {

struct open_dialog_request {
  std::string window_label;
  std::optional<std::filesystem::path> folder;
  std::optional<file_filter> filter;
};

struct save_dialog_request {
  std::string window_label;
  std::string proposed_name;
  std::optional<file_filter> filter;
};

// The chosen path; nothing when the user cancelled; or an error text.
using dialog_answer = std::variant<std::monostate, std::filesystem::path, std::string>;

// Native dialogs. Called on a command pool thread; each blocks until the user has answered.
class file_dialogs {
 public:
  virtual ~file_dialogs() = default;
  virtual dialog_answer choose_open(const open_dialog_request& request) = 0;
  virtual dialog_answer choose_save(const save_dialog_request& request) = 0;
  // Answers every dialog still open as cancelled (the program is closing).
  virtual void cancel_pending() {}
};

struct file_services {
  file_dialogs* dialogs{nullptr};
  // The start folder of the open dialog (Documents, else home, else none). When it is not set,
  // the dialogs choose it themselves.
  std::function<std::optional<std::filesystem::path>()> default_folder;
  // Takes every waiting command-line file, leaving none.
  std::function<std::vector<std::filesystem::path>()> take_opened;
};

result open_file(const call& c, const file_services& services);
result save_file(const call& c, const file_services& services);
result opened_files(const call& c, const file_services& services);

// [[name, text, ""] or [path, "", error], ...]
nlohmann::json read_opened_files(const std::vector<std::filesystem::path>& paths);

// Registers the three handlers; `services` must outlive the dispatcher's tasks.
void register_file_commands(dispatcher& d, const file_services& services);

}  // namespace zelvo::commands
