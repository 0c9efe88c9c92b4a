/*
 * Recognises the start-up switches and brings the application up in a fixed order: server, menu,
 * main window, then the files from the command line.
 */
#include "shell/setup.hpp"

#include <cstring>
#include <memory>

#include "shell/app.hpp"
#include "shell/menu.hpp"
#include "shell/seams.hpp"
#include "shell/state.hpp"

namespace zelvo::shell {

bool is_bridge_mode(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--mcp-bridge") return true;
  }
  return false;
}

bool et_mcp_on(const char* value) { return value != nullptr && std::strcmp(value, "1") == 0; }

result<void> setup_app(app& application, const std::vector<std::string>& args,
                       assistant_server& server, bool et_mcp) {
  server.start(application, et_mcp);

  // The callback keeps a reference to the application, which must outlive the menu.
  application.set_menu(app_menu(),
                       [&application](const std::string& id) { on_menu_event(application, id); });

  auto opened = application.open_window("main", "index.html", 1280, 840);
  // A failed main window ends the set-up with its error, and no files are queued.
  if (!opened) return opened;

  auto files = exercise_files(args);
  if (files.empty()) return {};
  auto waiting = application.state().try_get<Opened>();
  // Queued before the page is told, so the paths are already there when it asks for them.
  if (waiting) waiting->append(files);
  if (application.has_window("main")) {
    application.page_call("window.__etDesktop && window.__etDesktop.openWaiting()");
    application.focus_window("main");
  }
  return {};
}

}  // namespace zelvo::shell
