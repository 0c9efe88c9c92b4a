// The commands on the shell: the handler of the command channel, the navigation policy, and the
// native dialogs that the platform layer supplies.
#pragma once

#include "commands/dispatcher.hpp"
#include "commands/file_commands.hpp"
#include "shell/app.hpp"
#include "shell/command_channel.hpp"
#include "shell/seams.hpp"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace zelvo::commands {

// The channel's handler: every command through one dispatcher. make_command_handler (with the
// GTK dialogs) is defined by the platform layer, src/platform/dialogs.cpp. Other subsystems add
// their handlers with register_handler (mcp_reply, mcp_settings, ...), found through the managed
// state of the application.
class shell_command_handler final : public shell::command_handler {
 public:
  shell_command_handler(shell::app& application, std::unique_ptr<file_dialogs> dialogs);
  ~shell_command_handler() override;
  void handle(shell::command_request request, shell::command_reply reply) noexcept override;

  dispatcher& commands() { return m_dispatcher; }
  file_dialogs* dialogs() { return m_dialogs.get(); }

  // Called when the program closes, before the tasks are waited for: a task that waits for
  // something else than a dialog (a print) is ended through it.
  void on_close(std::function<void()> cancel);

 private:
  shell::app& m_app;
  std::unique_ptr<file_dialogs> m_dialogs;
  std::vector<std::function<void()>> m_on_close;
  file_services m_services;
  dispatcher m_dispatcher;
};

// `open_page(url)`: an address of the app opens in a new window "page-<n>"; http, https and
// mailto go to the system's handler; anything else does nothing.
result open_page(const call& c, shell::app& application, std::atomic<unsigned>& counter);

// Addresses of the app stay in the window; web and mail addresses go to the system's handler;
// everything else (data:, file:, other schemes) is refused.
class app_navigation final : public shell::navigation_policy {
 public:
  explicit app_navigation(shell::app& application) : m_app{application} {}
  bool decide(const std::string& window_label, const std::string& uri, kind how) override;

 private:
  shell::app& m_app;
};

// The dispatcher in the application's managed state, for the subsystems that add commands.
struct command_registry {
  dispatcher* commands{nullptr};
};

// Installs the handler of one of the eleven commands (mcp_reply, update_check, ...); false when
// the name is not one of them or the application has no command dispatcher.
bool register_command(shell::app& application, std::string_view name, handler h);

}  // namespace zelvo::commands
