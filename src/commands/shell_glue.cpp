#include "commands/shell_glue.hpp"

#include "commands/guard.hpp"
#include "shell/log.hpp"
#include "shell/menu.hpp"
#include "shell/state.hpp"
#include "zelvo/config.hpp"

namespace zelvo::commands {

static_assert(config::app_scheme == app_scheme, "the guard and the asset scheme must agree");

namespace {

bool is_json(const std::string& content_type) {
  return content_type.rfind("application/json", 0) == 0;
}

// The path of an address of the app ("/index.html"), or nothing for any other address.
std::optional<std::string> app_path(const std::string& uri) {
  if (!is_app_origin(uri)) return std::nullopt;
  auto start = uri.find("://");
  if (start == std::string::npos) return std::nullopt;
  auto path_at = uri.find('/', start + 3);
  auto end_at = uri.find_first_of("?#", start + 3);
  if (path_at == std::string::npos || path_at > end_at) return std::string{"/"};
  return uri.substr(path_at, end_at == std::string::npos ? std::string::npos : end_at - path_at);
}

// The fragment ("" or "#/l1?k=...") of an address of the solver page, or nothing for any other.
std::optional<std::string> solver_fragment(const std::string& uri) {
  auto path = app_path(uri);
  if (!path || (*path != "/" && *path != "/index.html")) return std::nullopt;
  auto hash_at = uri.find('#');
  return hash_at == std::string::npos ? std::string{} : uri.substr(hash_at);
}

// A link of the help to the solver shows that exercise in the main window, which comes to the
// front, instead of turning the help into a second solver.
void show_in_main(shell::app& application, const std::string& fragment) {
  if (application.has_window("main")) {
    auto link = nlohmann::json(fragment).dump(-1, ' ', true);
    application.page_call(
        "window.__etDesktop && window.__etDesktop.showLink && window.__etDesktop.showLink(" + link +
        ")");
    application.focus_window("main");
    return;
  }
  application.run_on_main([&application, fragment] {
    if (application.has_window("main")) return;
    auto opened = application.open_window("main", "index.html" + fragment, 1280, 840);
    if (!opened) shell::log("the main window could not open again: " + opened.error_text());
  });
}

}  // namespace

shell_command_handler::shell_command_handler(shell::app& application,
                                             std::unique_ptr<file_dialogs> dialogs)
    : m_app{application}, m_dialogs{std::move(dialogs)} {
  m_services.dialogs = m_dialogs.get();
  m_services.take_opened = [this] {
    std::vector<std::filesystem::path> paths;
    if (auto opened = m_app.state().try_get<shell::Opened>())
      for (auto& p : opened->take()) paths.emplace_back(std::move(p));
    return paths;
  };
  register_file_commands(m_dispatcher, m_services);
  auto counter = std::make_shared<std::atomic<unsigned>>(0);
  m_dispatcher.register_handler(
      command::open_page, [this, counter](const call& c) { return open_page(c, m_app, *counter); });
  m_app.state().manage(std::make_shared<command_registry>(command_registry{&m_dispatcher}));
}

shell_command_handler::~shell_command_handler() {
  // Tasks still waiting for a dialog end now, so the pool can be joined.
  if (m_dialogs) m_dialogs->cancel_pending();
  for (auto& cancel : m_on_close) cancel();
}

void shell_command_handler::on_close(std::function<void()> cancel) {
  m_on_close.push_back(std::move(cancel));
}

bool register_command(shell::app& application, std::string_view name, handler h) {
  auto registry = application.state().try_get<command_registry>();
  return registry && registry->commands && registry->commands->register_handler(name, std::move(h));
}

void shell_command_handler::handle(shell::command_request request,
                                   shell::command_reply reply) noexcept {
  try {
    incoming in;
    in.name = std::move(request.name);
    // The view's URL stands for the caller only when the calling document is the view's own
    // page; anything else is refused by the guard as an unreadable URL.
    auto origin = request.headers.find("origin");
    bool from_page = origin != request.headers.end() && is_app_document(origin->second);
    if (!request.page_uri.empty() && from_page) in.page_url = std::move(request.page_uri);
    in.window_label = std::move(request.window_label);
    in.json_body = is_json(request.content_type);
    in.body = std::move(request.body);
    in.headers = std::move(request.headers);

    // A refusal by name: 403 for a plugin's command, 404 for an unknown one; else 400.
    int error_status = find_command(in.name) ? 400 : is_plugin_command(in.name) ? 403 : 404;
    auto channel = std::make_shared<shell::command_reply>(std::move(reply));
    m_dispatcher.dispatch(std::move(in), [channel, error_status](const result& r) {
      if (r.ok())
        channel->resolve(r.body());
      else
        channel->reject(r.error(), error_status);
    });
  } catch (...) {
    // The reply channel answers 500 by itself when it is dropped unanswered.
  }
}

result open_page(const call& c, shell::app& application, std::atomic<unsigned>& counter) {
  auto url = string_arg(c, "url");
  auto scheme = url_scheme(url);
  if (!scheme) return result::error("relative URL without a base");
  // The guide opens in the one help window, as the menu's «Οδηγός χρήσης» does.
  if (app_path(url) == std::optional<std::string>{"/help.html"}) {
    shell::on_menu_event(application, "help");
    return result::value(nullptr);
  }
  if (is_app_origin(url)) {
    auto label = "page-" + std::to_string(counter.fetch_add(1));
    auto opened = application.open_window(label, url, 1100, 820);
    if (!opened) return result::error(opened.error_text());
    return result::value(nullptr);
  }
  if (*scheme == "http" || *scheme == "https" || *scheme == "mailto") {
    auto done = application.open_external(url);
    if (!done) return result::error(done.error_text());
  }
  return result::value(nullptr);
}

bool app_navigation::decide(const std::string& window_label, const std::string& uri, kind how) {
  if (window_label == "help") {
    if (auto fragment = solver_fragment(uri)) {
      show_in_main(m_app, *fragment);
      return false;
    }
  }
  if (how == kind::navigate && (is_app_origin(uri) || uri == "about:blank")) return true;
  auto scheme = url_scheme(uri);
  if (scheme && (*scheme == "http" || *scheme == "https" || *scheme == "mailto")) {
    auto done = m_app.open_external(uri);
    if (!done) shell::log("could not open " + uri + ": " + done.error_text());
    return false;
  }
  if (!is_app_origin(uri))
    shell::log("navigation refused in window " + window_label + ": " + uri.substr(0, 200));
  return false;
}

std::shared_ptr<shell::navigation_policy> make_navigation_policy(shell::app& application) {
  return std::make_shared<app_navigation>(application);
}

}  // namespace zelvo::commands
