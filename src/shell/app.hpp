// The application as the portable code sees it. src/platform implements it on GTK and WebKitGTK.
//
// Threads: page_call, run_on_main and state may be used from any thread; everything else is a
// main-thread operation (run it through run_on_main from elsewhere).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "shell/menu.hpp"
#include "shell/result.hpp"
#include "shell/state.hpp"

namespace zelvo::shell {

class app {
 public:
  virtual ~app() = default;

  // --- any thread ---

  // Runs a short script in the page of the window labelled "main" and returns at once: no value
  // comes back and an evaluation error is dropped. Nothing happens without a main window. Scripts
  // run on the main thread in the order the calls arrive. Every script the shell runs starts with
  // the guard "window.__etDesktop && ..." (or "window.__etMCP ? ... : ...").
  virtual void page_call(std::string script) = 0;

  // Runs `task` on the main thread, after the tasks posted before it.
  virtual void run_on_main(std::function<void()> task) = 0;

  // The managed state.
  virtual state_registry& state() = 0;

  // --- main thread ---

  // Installs the application menu: every window shows it (windows opened before get it too),
  // and every activation calls `on_event` with the item's identifier on the main thread.
  virtual void set_menu(const std::vector<menu>& bar,
                        std::function<void(const std::string&)> on_event) = 0;

  // Opens a window with one web view: title "Zelvo", the given inner (page-area) size, minimum
  // inner size 480 x 400, the navigation policy and the application menu. `address` is an asset
  // path of the store ("index.html") or an absolute URL of the application. Fails with an error
  // text when the label is taken.
  virtual result<void> open_window(const std::string& label, const std::string& address, int width,
                                   int height) = 0;
  virtual bool has_window(const std::string& label) const = 0;
  // Restores the window when minimised and gives it the keyboard focus.
  virtual void focus_window(const std::string& label) = 0;
  virtual void set_window_title(const std::string& label, const std::string& title) = 0;
  // The current URI of the window's web view.
  virtual std::optional<std::string> window_uri(const std::string& label) const = 0;

  // The start folder for file dialogs and PDF files: Documents when it is an existing folder,
  // else the home folder, else none.
  virtual std::optional<std::filesystem::path> default_folder() const = 0;

  // Hands an address to the system's handler (the browser, the mail program).
  virtual result<void> open_external(const std::string& uri) = 0;

  // An information box with one OK button, not waiting for the user. Its parent is the window
  // with `parent_label` when that exists.
  virtual void show_message(const std::string& title, const std::string& text,
                            const std::string& parent_label) = 0;
};

// The full URL of an asset path of the store: "index.html" -> "<scheme>://localhost/index.html".
// An address that already carries a scheme is returned unchanged.
std::string app_url(const std::string& address);

// The start folder from the two candidates the system gives (either may be missing).
std::optional<std::filesystem::path> choose_default_folder(
    const std::optional<std::filesystem::path>& documents,
    const std::optional<std::filesystem::path>& home);

}  // namespace zelvo::shell
