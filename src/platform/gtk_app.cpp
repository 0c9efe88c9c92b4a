/*
 * Runs the desktop shell on GTK's main loop. run_app builds one gtk_app, queues the set-up as a
 * task, enters gtk_main and takes everything down in a fixed order once the loop ends. Windows
 * live in a map keyed by label; GTK and WebKit callbacks bring only a raw widget or view, which is
 * matched back to its entry by a search of that map. Other code reaches the loop through
 * run_on_main, and scripts for the page pass through m_page_calls to the window labelled main.
 * Closing the last window ends the loop.
 */
#include "platform/gtk_app.hpp"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/compat.hpp"
#include "platform/page_files.hpp"
#include "platform/run_app.hpp"
#include "platform/test_events.hpp"
#include "shell/log.hpp"
#include "shell/setup.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

namespace {

// The minimum is requested for the web view, not the window, so the menu bar and crash bar add
// their height on top of it.
constexpr int min_width = 480;
constexpr int min_height = 400;

// An exception must not unwind through GLib's C frames, so a throwing task is logged here and the
// loop goes on.
gboolean run_task_cb(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  try {
    (*task)();
  } catch (const std::exception& e) {
    shell::log(std::string{"a main-thread task failed: "} + e.what());
  } catch (...) {
    shell::log("a main-thread task failed");
  }
  // Removing the source makes the task run once; GLib then calls free_task_cb, which deletes it.
  return G_SOURCE_REMOVE;
}

// As the source's destroy notify this also frees a task whose source is removed before it ran.
void free_task_cb(gpointer data) { delete static_cast<std::function<void()>*>(data); }

void menu_item_cb(GtkMenuItem* item, gpointer data) {
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "zelvo-menu-id"));
  if (id) static_cast<gtk_app*>(data)->on_menu(id);
}

// TRUE tells WebKit that the decision has been made here; FALSE leaves it to WebKit's default
// handling.
gboolean decide_policy_cb(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  return static_cast<gtk_app*>(data)->decide_navigation(view, decision, type);
}

void destroy_cb(GtkWidget* widget, gpointer data) {
  static_cast<gtk_app*>(data)->window_destroyed(widget);
}

void load_changed_cb(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // WebKit also reports FINISHED after a failed load, so a "loaded" event alone does not prove
  // that the page arrived.
  if (event != WEBKIT_LOAD_FINISHED || !test_events_on()) return;
  const char* uri = webkit_web_view_get_uri(view);
  test_event(static_cast<gtk_app*>(data)->label_of(view), "loaded", uri ? uri : "");
}

gboolean load_failed_cb(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error,
                        gpointer data) {
  std::string label = static_cast<gtk_app*>(data)->label_of(view);
  std::string text = std::string{uri ? uri : ""} + ": " + (error ? error->message : "");
  // Cancelled loads and loads stopped by a policy decision are ordinary outcomes, so they stay out
  // of the log but still raise the test event. A null error matches neither and is logged.
  if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) &&
      !g_error_matches(error, WEBKIT_POLICY_ERROR,
                       WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
    shell::log("window " + label + " could not load " + text);
  test_event(label, "load-failed", text);
  // FALSE lets WebKit go on with its own error page.
  return FALSE;
}

void web_process_terminated_cb(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                               gpointer data) {
  // A termination asked for through the API is deliberate and needs no recovery. Of the remaining
  // reasons, anything but a crash is passed on as false and logged as out of memory.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  static_cast<gtk_app*>(data)->web_process_ended(view, reason == WEBKIT_WEB_PROCESS_CRASHED);
}

// The bar over a page that crashed again: its one button loads the page once more.
void crash_bar_response_cb(GtkInfoBar* bar, gint response, gpointer data) {
  if (response != GTK_RESPONSE_ACCEPT) return;
  auto* view = WEBKIT_WEB_VIEW(g_object_get_data(G_OBJECT(bar), "zelvo-view"));
  // The bar is hidden, not destroyed, because show_crash_bar keeps the pointer and shows the same
  // bar next time.
  gtk_widget_hide(GTK_WIDGET(bar));
  test_event(static_cast<gtk_app*>(data)->label_of(view), "crash-reload", "");
  webkit_web_view_reload(view);
}

// The response is ignored: the box has only an OK button, and closing it by other means ends here
// too.
void message_response_cb(GtkDialog* dialog, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// window.alert and window.confirm as native message boxes over the page's window.
struct script_dialog {
  // A reference taken in script_dialog_cb and given back in script_dialog_destroy_cb.
  WebKitScriptDialog* dialog;
  bool closed{false};

  // Answers the page once. Pressing OK calls close(true), then destroying the box calls
  // close(false), which the flag turns into a no-op so that the first answer stands.
  void close(bool confirmed) {
    if (closed) return;
    closed = true;
    // Only a confirm dialog carries a yes or no, and it must be set before the close that lets the
    // page's script continue.
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, confirmed);
    webkit_script_dialog_close(dialog);
  }
};

// Any response other than OK, such as Escape or the window's close button, counts as a refusal.
// Destroying the box runs script_dialog_destroy_cb, which deletes the held data, so data must not
// be used after that call.
void script_dialog_response_cb(GtkDialog* box, gint response, gpointer data) {
  static_cast<script_dialog*>(data)->close(response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(box));
}

// The one place that frees the held data. It runs after a button press and also when the box goes
// down with its parent window; in that case close(false) answers for the user, so the page is not
// left waiting.
void script_dialog_destroy_cb(GtkWidget*, gpointer data) {
  auto* held = static_cast<script_dialog*>(data);
  held->close(false);
  webkit_script_dialog_unref(held->dialog);
  delete held;
}

gboolean script_dialog_cb(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer data) {
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  // Other kinds, such as prompt, are left to WebKit's default handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  // For a view outside any window this returns the topmost widget, which need not be a window,
  // hence the GTK_IS_WINDOW test below.
  GtkWidget* parent = gtk_widget_get_toplevel(GTK_WIDGET(view));
  const char* message = webkit_script_dialog_get_message(dialog);
  // The page's message goes through "%s" so that a percent sign in it is not read as a format
  // directive.
  GtkWidget* box = gtk_message_dialog_new(
      GTK_IS_WINDOW(parent) ? GTK_WINDOW(parent) : nullptr,
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      confirm ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message ? message : "");
  gtk_window_set_title(GTK_WINDOW(box), std::string{config::product}.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  // The extra reference keeps the dialog open after this callback returns; the page's script stays
  // paused until close is called, while the main loop keeps running.
  auto* held = new script_dialog{webkit_script_dialog_ref(dialog)};
  g_signal_connect(box, "response", G_CALLBACK(script_dialog_response_cb), held);
  g_signal_connect(box, "destroy", G_CALLBACK(script_dialog_destroy_cb), held);
  gtk_widget_show(box);
  test_event(static_cast<gtk_app*>(data)->label_of(view), confirm ? "confirm" : "alert",
             message ? message : "");
  return TRUE;
}

}  // namespace

gtk_app::gtk_app()
    : m_page_calls{[this](std::function<void()> task) { run_on_main(std::move(task)); },
                   [this](const std::string& script) { evaluate_in_main(script); }} {
  auto data_dir = profile_data_folder();
  auto cache_dir = profile_cache_folder();
  auto* manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
  // The context takes its own reference to the manager, so the one from the constructor call is
  // dropped below.
  m_context = gobject_ptr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager));
  g_object_unref(manager);
  // Every page comes from memory, uncached: no memory cache of resources nor of earlier pages.
  webkit_web_context_set_cache_model(m_context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The schemes are registered on the context before any view is created from it, so the first
  // load can already use them.
  register_app_scheme(m_context.get());
  register_ipc_scheme(m_context.get(), *this);
  enable_page_files(m_context.get());
  // Both pointers start with a working default because commands() and decide_navigation
  // dereference them without a check. The two setters keep this rule by ignoring null.
  m_commands = std::make_shared<shell::refusing_command_handler>();
  m_navigation = std::make_shared<shell::app_only_navigation>();
}

gtk_app::~gtk_app() {
  // First the commands: pending dialogs are cancelled and the pool is joined while everything
  // its tasks may reach still stands.
  m_commands.reset();
  // Windows can still be open when a failed set-up has quit the loop. Their widgets belong to GTK
  // and are not destroyed here, so the handlers on the toplevel and the view that carry this
  // object as data are cut off.
  for (auto& [label, w] : m_windows) {
    g_signal_handlers_disconnect_by_data(w->toplevel, this);
    g_signal_handlers_disconnect_by_data(w->view, this);
  }
}

void gtk_app::set_commands(std::shared_ptr<shell::command_handler> handler) {
  if (handler) m_commands = std::move(handler);
}

void gtk_app::set_navigation(std::shared_ptr<shell::navigation_policy> policy) {
  if (policy) m_navigation = std::move(policy);
}

void gtk_app::page_call(std::string script) { m_page_calls.push(std::move(script)); }

// May be called from any thread, since GLib lets any thread add a source. The task is moved to the
// heap and runs in a later turn of the loop, never inside this call, even when the caller is on
// the main thread.
void gtk_app::run_on_main(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task_cb, new std::function<void()>(std::move(task)),
                  free_task_cb);
}

void gtk_app::evaluate_in_main(const std::string& script) {
  // Without a window labelled main the script is dropped.
  WebKitWebView* view = view_of("main");
  if (view) compat::evaluate(view, script.c_str());
}

void gtk_app::set_menu(const std::vector<shell::menu>& bar,
                       std::function<void(const std::string&)> on_event) {
  // The menu is kept as well as applied: windows already open get a new bar now, and open_window
  // builds one from the copy for each later window.
  m_menu = bar;
  m_on_menu = std::move(on_event);
  for (auto& [label, w] : m_windows) add_menubar(*w);
}

void gtk_app::add_menubar(window& w) {
  // With no menu set the window gets no bar, and open_window then adds no height for one.
  if (m_menu.empty()) return;
  // The earlier bar goes first; otherwise the box would show both.
  if (w.menubar) gtk_widget_destroy(w.menubar);
  GtkWidget* bar = gtk_menu_bar_new();
  for (const auto& top : m_menu) {
    GtkWidget* top_item = gtk_menu_item_new_with_label(top.label.c_str());
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), w.accels);
    for (const auto& item : top.items) {
      // An item with an empty label stands for a separator; its id and accelerator are not used.
      if (item.label.empty()) {
        gtk_menu_shell_append(GTK_MENU_SHELL(submenu), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget* entry = gtk_menu_item_new_with_label(item.label.c_str());
      // The item owns a copy of the id, freed along with it, so menu_item_cb does not depend on
      // the strings in m_menu.
      g_object_set_data_full(G_OBJECT(entry), "zelvo-menu-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(entry, "activate", G_CALLBACK(menu_item_cb), this);
      std::string accel = shell::gtk_accelerator(item.accelerator);
      // The key stays 0 when there is no accelerator or GTK cannot parse it; the entry is then
      // added without a shortcut.
      guint key = 0;
      GdkModifierType mods{};
      if (!accel.empty()) gtk_accelerator_parse(accel.c_str(), &key, &mods);
      if (key != 0)
        gtk_widget_add_accelerator(entry, "activate", w.accels, key, mods, GTK_ACCEL_VISIBLE);
      gtk_menu_shell_append(GTK_MENU_SHELL(submenu), entry);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top_item), submenu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top_item);
  }
  gtk_box_pack_start(GTK_BOX(w.box), bar, FALSE, FALSE, 0);
  // pack_start places the new bar after children already packed, such as a crash bar, so it is
  // moved to the top.
  gtk_box_reorder_child(GTK_BOX(w.box), bar, 0);
  gtk_widget_show_all(bar);
  w.menubar = bar;
}

void gtk_app::on_menu(const std::string& id) {
  test_event("", "menu", id);
  if (m_on_menu) m_on_menu(id);
}

shell::result<void> gtk_app::open_window(const std::string& label, const std::string& address,
                                         int width, int height) {
  // The label is the key by which the other methods find a window, so a duplicate is refused
  // before anything is built.
  if (m_windows.count(label)) return shell::error{"a window labelled " + label + " exists"};
  auto w = std::make_unique<window>();
  w->label = label;

  auto* content = webkit_user_content_manager_new();
  if (test_events_on()) add_test_seam(content, label);
  auto* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, acceleration_policy());
  // The context and content manager can be given only at construction, hence g_object_new with
  // properties. The new view has a floating reference, which the box takes over when the view is
  // packed.
  w->view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                   "user-content-manager", content, "settings", settings, nullptr));
  // The view holds its own references to both objects.
  g_object_unref(content);
  g_object_unref(settings);

  w->toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->toplevel), std::string{config::product}.c_str());
  w->accels = gtk_accel_group_new();
  gtk_window_add_accel_group(GTK_WINDOW(w->toplevel), w->accels);
  g_object_unref(w->accels);  // the window holds it
  w->box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(w->toplevel), w->box);
  gtk_widget_set_size_request(GTK_WIDGET(w->view), min_width, min_height);
  // Packed at the end and set to expand, the view takes the space left under the bars, which are
  // packed at the start.
  gtk_box_pack_end(GTK_BOX(w->box), GTK_WIDGET(w->view), TRUE, TRUE, 0);
  add_menubar(*w);

  // The requested height is meant for the page. With a height of 600 and a menu bar of 25, the
  // window opens 625 high and the view still gets 600.
  int menu_height = 0;
  if (w->menubar) gtk_widget_get_preferred_height(w->menubar, nullptr, &menu_height);
  gtk_window_set_default_size(GTK_WINDOW(w->toplevel), width, height + menu_height);

  // Signals are connected before the load starts, so its first policy decision already reaches
  // decide_navigation.
  g_signal_connect(w->toplevel, "destroy", G_CALLBACK(destroy_cb), this);
  g_signal_connect(w->view, "decide-policy", G_CALLBACK(decide_policy_cb), this);
  g_signal_connect(w->view, "load-changed", G_CALLBACK(load_changed_cb), this);
  g_signal_connect(w->view, "load-failed", G_CALLBACK(load_failed_cb), this);
  g_signal_connect(w->view, "web-process-terminated", G_CALLBACK(web_process_terminated_cb), this);
  g_signal_connect(w->view, "script-dialog", G_CALLBACK(script_dialog_cb), this);

  // These copies are needed because w is empty after the move into the map. The entry must be
  // there before loading starts, since the callbacks look up the label through label_of.
  WebKitWebView* view = w->view;
  GtkWidget* toplevel = w->toplevel;
  m_windows.emplace(label, std::move(w));
  std::string url = shell::app_url(address);
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(toplevel);
  // Key presses go to the page from the start.
  gtk_widget_grab_focus(GTK_WIDGET(view));
  test_event(label, "window-opened", url);
  return {};
}

// A crashed page is loaded again, as a browser would; a page that crashes again within a
// minute stays down, so a crash at start cannot loop.
void gtk_app::web_process_ended(WebKitWebView* view, bool crashed) {
  std::string label = label_of(view);
  shell::log("the web process of window " + label + " ended (" +
             (crashed ? "crashed" : "out of memory") + ")");
  test_event(label, "web-process-ended", "");
  // label_of gives an empty string for a view that no longer has an entry; nothing is reloaded
  // then.
  auto found = m_windows.find(label);
  if (found == m_windows.end()) return;
  gint64 now = g_get_monotonic_time();
  // Each crash restarts the minute, also one that only shows the bar; 0 means none so far. With
  // crashes at 100, 130, 185 and 250 seconds, the first reloads, the next two show the bar (30 and
  // 55 seconds apart) and the last, 65 seconds later, reloads again.
  gint64 last = std::exchange(found->second->last_crash, now);
  if (last != 0 && now - last < 60 * G_USEC_PER_SEC) return show_crash_bar(*found->second);
  shell::log("loading window " + label + " again");
  webkit_web_view_reload(view);
}

void gtk_app::show_crash_bar(window& w) {
  // Built on the first need and reused afterwards.
  if (!w.crash_bar) {
    w.crash_bar = gtk_info_bar_new_with_buttons("Φόρτωση ξανά", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_info_bar_set_message_type(GTK_INFO_BAR(w.crash_bar), GTK_MESSAGE_WARNING);
    // The Greek text says that the page stopped working, that the exercise being written was kept
    // and that the button continues. It quotes the button's label, so the two strings must change
    // together.
    GtkWidget* text = gtk_label_new(
        "Η σελίδα σταμάτησε να λειτουργεί. Η άσκηση που έγραφες έχει κρατηθεί: "
        "πάτησε «Φόρτωση ξανά» για να συνεχίσεις.");
    gtk_label_set_line_wrap(GTK_LABEL(text), TRUE);
    gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(w.crash_bar))),
                      text);
    // Stored without a reference: bar and view sit in the same box and go down with the same
    // window.
    g_object_set_data(G_OBJECT(w.crash_bar), "zelvo-view", w.view);
    g_signal_connect(w.crash_bar, "response", G_CALLBACK(crash_bar_response_cb), this);
    gtk_box_pack_start(GTK_BOX(w.box), w.crash_bar, FALSE, FALSE, 0);
    // Directly under the menu bar, or at the very top when there is none.
    gtk_box_reorder_child(GTK_BOX(w.box), w.crash_bar, w.menubar ? 1 : 0);
  }
  gtk_widget_show_all(w.crash_bar);
  test_event(w.label, "crash-bar", "shown");
}

// Runs from the toplevel's destroy signal, before GTK destroys the children, so the view pointer
// can still be used. Only the bookkeeping is left to do; the widgets are GTK's to free.
void gtk_app::window_destroyed(GtkWidget* widget) {
  for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
    if (it->second->toplevel != widget) continue;
    // The view may still emit signals while it is taken down, when its label can no longer be
    // found.
    g_signal_handlers_disconnect_by_data(it->second->view, this);
    // Reported before the erase, which frees the label.
    test_event(it->first, "window-closed", "");
    m_windows.erase(it);
    break;
  }
  // Makes gtk_main return in run_app, where the ordered shutdown follows.
  if (m_windows.empty()) gtk_main_quit();
}

bool gtk_app::has_window(const std::string& label) const { return m_windows.count(label) > 0; }

void gtk_app::focus_window(const std::string& label) {
  auto found = m_windows.find(label);
  if (found == m_windows.end()) return;
  gtk_window_present(GTK_WINDOW(found->second->toplevel));
  gtk_widget_grab_focus(GTK_WIDGET(found->second->view));
}

void gtk_app::set_window_title(const std::string& label, const std::string& title) {
  auto found = m_windows.find(label);
  if (found != m_windows.end())
    gtk_window_set_title(GTK_WINDOW(found->second->toplevel), title.c_str());
}

// Empty in two cases: no window has this label, or its view has no address yet.
std::optional<std::string> gtk_app::window_uri(const std::string& label) const {
  WebKitWebView* view = view_of(label);
  if (!view) return std::nullopt;
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri) return std::nullopt;
  return std::string{uri};
}

std::optional<std::filesystem::path> gtk_app::default_folder() const {
  return shell::choose_default_folder(documents_folder(), home_folder());
}

shell::result<void> gtk_app::open_external(const std::string& uri) {
  // A leading dash would make xdg-open read the address as an option.
  if (uri.empty() || uri.front() == '-') return shell::error{"not an address: " + uri};
  test_event("", "open-external", uri);
  const gchar* argv[] = {"xdg-open", uri.c_str(), nullptr};
  gchar** envp = g_get_environ();
  // The variables set by skip_gl_setup are meant for this process alone. g_environ_unsetenv takes
  // over the list and returns the one to use from then on, hence the reassignment.
  for (const auto& name : m_own_env) envp = g_environ_unsetenv(envp, name.c_str());
  GError* error = nullptr;
  // No shell is involved, so the address arrives as one argument whatever it contains. Success
  // means only that xdg-open was started, not that it opened the address.
  bool started =
      g_spawn_async(nullptr, const_cast<gchar**>(argv), envp,
                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL),
                    nullptr, nullptr, nullptr, &error);
  g_strfreev(envp);
  if (!started) {
    // The message is copied before g_clear_error frees it.
    std::string text = error ? error->message : "the opener could not start";
    g_clear_error(&error);
    return shell::error{text};
  }
  return {};
}

void gtk_app::show_message(const std::string& title, const std::string& text,
                           const std::string& parent_label) {
  // An unknown or empty label gives a box without a parent. The call returns at once;
  // message_response_cb destroys the box later.
  GtkWindow* parent = nullptr;
  auto found = m_windows.find(parent_label);
  if (found != m_windows.end()) parent = GTK_WINDOW(found->second->toplevel);
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                             GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(message_response_cb), nullptr);
  gtk_widget_show(dialog);
  test_event(parent_label, "message", title + "|" + text);
}

std::string gtk_app::label_of(WebKitWebView* view) const {
  for (const auto& [label, w] : m_windows) {
    if (w->view == view) return label;
  }
  // An empty label means the view belongs to no entry; the navigation policy and the command
  // channel then receive that empty string.
  return {};
}

WebKitWebView* gtk_app::view_of(const std::string& label) const {
  auto found = m_windows.find(label);
  return found == m_windows.end() ? nullptr : found->second->view;
}

bool gtk_app::decide_navigation(WebKitWebView* view, WebKitPolicyDecision* decision,
                                WebKitPolicyDecisionType type) {
  using kind = shell::navigation_policy::kind;
  // Content WebKit cannot display is dropped here, neither shown nor downloaded. For the rest,
  // false lets WebKit carry on as usual.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return true;
    }
    return false;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  auto* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  std::string target = uri ? uri : "";
  kind how =
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? kind::new_window : kind::navigate;
  bool allow = false;
  try {
    // The policy is asked about new windows as well, but even a yes opens none: only a plain
    // navigation can be allowed.
    allow = m_navigation->decide(label_of(view), target, how) && how == kind::navigate;
  } catch (...) {
    // A policy that throws counts as a refusal, and the exception stays out of WebKit's C code.
    allow = false;
  }
  if (allow)
    webkit_policy_decision_use(decision);
  else
    webkit_policy_decision_ignore(decision);
  return true;
}

int run_app(const std::vector<std::string>& args, app_parts parts) {
  // Asset bodies of megabytes are decoded for each request and freed once the page has them:
  // from a fixed size on, such buffers go back to the system instead of staying in the heap
  // (glibc would raise its threshold after the first one and keep the rest).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  g_set_prgname(std::string{config::binary}.c_str());
  g_set_application_name(std::string{config::product}.c_str());
  // The names are collected before the toolkit starts and handed over once the application exists,
  // for open_external to strip.
  std::vector<std::string> own_env = skip_gl_setup();
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "the app could not start: no display could be opened\n");
    return 1;
  }
  test_event("", "gtk-ready", "");
  if (GdkPixbuf* icon = embedded_icon()) {
    gtk_window_set_default_icon(icon);
    // embedded_icon returned a reference of its own; GTK keeps another for the default icon.
    g_object_unref(icon);
  }

  auto application = std::make_unique<gtk_app>();
  application->keep_from_children(std::move(own_env));
  // Registered before the command and navigation factories and the set-up run, since all of them
  // are given the application.
  application->state().manage(std::make_shared<shell::Opened>());
  application->state().manage(std::make_shared<update::Pending>());
  if (parts.commands) application->set_commands(parts.commands(*application));
  if (parts.navigation) application->set_navigation(parts.navigation(*application));
  // From here on the pointer is never null, so the set-up task and the stop after the loop use it
  // unchecked.
  if (!parts.assistant) parts.assistant = std::make_shared<shell::idle_assistant_server>();

  bool et_mcp = shell::et_mcp_on(std::getenv("ET_MCP"));
  gtk_app* app = application.get();
  int exit_code = 0;
  // Queued, not called, so that it runs inside gtk_main, where gtk_main_quit has a loop to end.
  // exit_code can be captured by reference because this frame stays alive until the loop has
  // returned.
  app->run_on_main([app, args, server = parts.assistant, et_mcp, setup = parts.setup, &exit_code] {
    auto ready = setup ? setup(*app) : shell::setup_app(*app, args, *server, et_mcp);
    if (!ready) {
      std::fprintf(stderr, "Failed to setup app: %s\n", ready.error_text().c_str());
      exit_code = 1;
      gtk_main_quit();
    }
  });
  gtk_main();
  // In this order: no new assistant connection and the open ones ended, then the commands
  // (dialogs cancelled, pool joined), then the application, so no thread outlives what it uses.
  parts.assistant->stop();
  application.reset();
  test_event("", "exit", std::to_string(exit_code));
  return exit_code;
}

}  // namespace zelvo::platform
