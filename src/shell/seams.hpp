// Seams that later subsystems fill, and the factory each of their libraries defines.
//
// The executable links a subsystem's library when its target exists (src/CMakeLists.txt) and,
// when the target says `set_target_properties(zelvo_<part> PROPERTIES ZELVO_SEAM ON)`, calls
// that library's factories below; otherwise the default here is used, which does nothing or
// refuses and says so in the log.
//
//   library          defines                                        default
//   zelvo_commands   zelvo::commands::make_command_handler           refusing_command_handler
//                    zelvo::commands::make_navigation_policy         app_only_navigation
//   zelvo_mcp        zelvo::mcp::make_assistant_server               idle_assistant_server
//   zelvo_bridge     zelvo::bridge::run_bridge                       a message on stderr, exit 0
#pragma once

#include <memory>
#include <string>

#include "shell/command_channel.hpp"

namespace zelvo::shell {

class app;

// What a web view may navigate to. Called on the main thread for every navigation.
class navigation_policy {
 public:
  enum class kind {
    navigate,    // the view itself goes to `uri` (a link, a form, a script, a redirect)
    new_window,  // the page asked for a new window (target "_blank", window.open, Ctrl-click)
  };
  virtual ~navigation_policy() = default;
  // True allows the navigation; false refuses it (the policy may act on it, for example by
  // handing the address to the browser). A new_window request never opens a window by itself.
  virtual bool decide(const std::string& window_label, const std::string& uri, kind how) = 0;
};

// Default: the application's own pages only (the app scheme with host "localhost", and
// about:blank); everything else refused and logged.
class app_only_navigation final : public navigation_policy {
 public:
  bool decide(const std::string& window_label, const std::string& uri, kind how) override;
};

// The assistant server, started by the set-up hook before the menu and the main window.
class assistant_server {
 public:
  virtual ~assistant_server() = default;
  // Reads its settings (making a key when there is none), applies `et_mcp_on` (ET_MCP is exactly
  // "1": switched on for this run only), registers its state and starts listening when enabled.
  // A failure to listen is its own status, never an error of the set-up.
  virtual void start(app& application, bool et_mcp_on) = 0;
  // The program ends: no new connection, the open ones end, their threads are waited for.
  virtual void stop() {}
};

// Default: no assistant server in this build; logs that and does nothing.
class idle_assistant_server final : public assistant_server {
 public:
  void start(app& application, bool et_mcp_on) override;
};

}  // namespace zelvo::shell

namespace zelvo::commands {
std::shared_ptr<shell::command_handler> make_command_handler(shell::app& application);
std::shared_ptr<shell::navigation_policy> make_navigation_policy(shell::app& application);
}  // namespace zelvo::commands

namespace zelvo::mcp {
std::shared_ptr<shell::assistant_server> make_assistant_server();
}  // namespace zelvo::mcp

namespace zelvo::bridge {
// Relays standard input and output to the local endpoint; returns when standard input ends.
void run_bridge();
}  // namespace zelvo::bridge
