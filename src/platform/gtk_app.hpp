// The application on GTK 3 and WebKitGTK 4.1: windows, their web views, the menu, the loop.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gobject.hpp"
#include "shell/app.hpp"
#include "shell/command_channel.hpp"
#include "shell/page_call.hpp"
#include "shell/seams.hpp"

namespace zelvo::platform {

class gtk_app final : public shell::app {
 public:
  gtk_app();
  ~gtk_app() override;
  gtk_app(const gtk_app&) = delete;
  gtk_app& operator=(const gtk_app&) = delete;

  void set_commands(std::shared_ptr<shell::command_handler> handler);
  void set_navigation(std::shared_ptr<shell::navigation_policy> policy);
  // Environment variables this process set for itself, left out of the programs it starts.
  void keep_from_children(std::vector<std::string> names) { m_own_env = std::move(names); }

  // shell::app
  void page_call(std::string script) override;
  void run_on_main(std::function<void()> task) override;
  shell::state_registry& state() override { return m_state; }
  void set_menu(const std::vector<shell::menu>& bar,
                std::function<void(const std::string&)> on_event) override;
  shell::result<void> open_window(const std::string& label, const std::string& address, int width,
                                  int height) override;
  bool has_window(const std::string& label) const override;
  void focus_window(const std::string& label) override;
  void set_window_title(const std::string& label, const std::string& title) override;
  std::optional<std::string> window_uri(const std::string& label) const override;
  std::optional<std::filesystem::path> default_folder() const override;
  shell::result<void> open_external(const std::string& uri) override;
  void show_message(const std::string& title, const std::string& text,
                    const std::string& parent_label) override;

  // For the scheme handlers and signal callbacks of this layer.
  shell::command_handler& commands() { return *m_commands; }
  std::string label_of(WebKitWebView* view) const;
  WebKitWebView* view_of(const std::string& label) const;
  void on_menu(const std::string& id);
  bool decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                         WebKitPolicyDecisionType type);
  void window_destroyed(GtkWidget* widget);
  void web_process_ended(WebKitWebView* view, bool crashed);

 private:
  struct window {
    std::string label;
    GtkWidget* toplevel{nullptr};  // owned by GTK; destroyed when closed
    WebKitWebView* view{nullptr};  // a child of toplevel
    GtkWidget* box{nullptr};
    GtkWidget* menubar{nullptr};
    GtkAccelGroup* accels{nullptr};
    gint64 last_crash{0};           // monotonic microseconds of the last web process crash
    GtkWidget* crash_bar{nullptr};  // shown when a crashed page is not loaded again by itself
  };

  void add_menubar(window& w);
  void show_crash_bar(window& w);
  void evaluate_in_main(const std::string& script);

  shell::state_registry m_state{};
  gobject_ptr<WebKitWebContext> m_context{};
  std::shared_ptr<shell::command_handler> m_commands{};
  std::shared_ptr<shell::navigation_policy> m_navigation{};
  std::map<std::string, std::unique_ptr<window>> m_windows{};
  std::vector<shell::menu> m_menu{};
  std::function<void(const std::string&)> m_on_menu{};
  std::vector<std::string> m_own_env{};
  shell::page_call_queue m_page_calls;
};

// The app scheme: the embedded asset store (app_scheme.cpp).
void register_app_scheme(WebKitWebContext* context);
// The command channel (ipc_scheme.cpp).
void register_ipc_scheme(WebKitWebContext* context, gtk_app& application);
// The web views' hardware-acceleration policy (acceleration.cpp).
WebKitHardwareAccelerationPolicy acceleration_policy();
// Before the toolkit starts, with the policy "never": GL set-up that no view uses is turned off
// through the environment. Returns the variables it set, which programs started later must not get.
std::vector<std::string> skip_gl_setup();
// The window icon from the embedded image (icon.cpp); null when it cannot be read.
GdkPixbuf* embedded_icon();
// The XDG documents folder (folders.cpp).
std::optional<std::filesystem::path> documents_folder();
std::optional<std::filesystem::path> home_folder();
// The web view's profile folders under the XDG data and cache folders (folders.cpp).
std::filesystem::path profile_data_folder();
std::filesystem::path profile_cache_folder();

}  // namespace zelvo::platform
