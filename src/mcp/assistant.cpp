// The assistant server inside the program: the shell's page call as the endpoint's page, the
// server as managed state, and its three page commands in the command dispatcher.
#include <nlohmann/json.hpp>

#include <mutex>

#include "commands/shell_glue.hpp"
#include "mcp/commands.hpp"
#include "shell/app.hpp"
#include "shell/log.hpp"
#include "shell/seams.hpp"

namespace zelvo::mcp {

namespace {

// The main window's page, reached from connection threads. The application outlives every
// page call made through here: a token in its managed state closes the door when it goes.
class shell_page final : public PageHost {
 public:
  explicit shell_page(shell::app& application) : m_app{&application} {}

  // True says only that the script was handed to run_on_main; false means close() has already run
  // and neither the script nor no_window will. Whether the main window exists is checked later,
  // inside the posted task, so its absence is reported through no_window and not through the
  // return value.
  bool run_in_main(const std::string& script, std::function<void()> no_window) override {
    std::lock_guard g{m_lock};
    if (!m_app) return false;
    shell::app* app = m_app;
    m_app->run_on_main([app, script, no_window = std::move(no_window)] {
      if (app->has_window("main"))
        app->page_call(script);
      else
        no_window();
    });
    return true;
  }

  // The adapter's invoke when it is there, else a plain POST on the command channel.
  std::string invoke_expression(std::string_view command, std::string_view args) override {
    // dump() adds the quotes that make the command a JavaScript string literal: mcp_reply becomes
    // "mcp_reply". The fetch address takes the bare name instead. The args are pasted in
    // unchanged, so they must already be a valid JavaScript expression, such as JSON text.
    std::string name = nlohmann::json(std::string{command}).dump();
    std::string a{args};
    return "(window.EtDesktop && window.EtDesktop.invoke ? window.EtDesktop.invoke(" + name + ", " +
           a + ") : fetch(\"ipc://localhost/" + std::string{command} +
           "\", {method: \"POST\", headers: {\"Content-Type\": \"application/json\"}, body: "
           "JSON.stringify(" +
           a + ")})).catch(function () {})";
  }

  // Takes the lock that run_in_main holds while it posts, so once this returns no later call can
  // reach the application pointer.
  void close() {
    std::lock_guard g{m_lock};
    m_app = nullptr;
  }

 private:
  std::mutex m_lock;
  shell::app* m_app;
};

// Closes the page when the application's managed state lets go of this token. The server shares
// ownership of the page, so the page object may live longer than the application; copying is
// deleted so that the page is closed by one owner.
class page_lifetime {
 public:
  explicit page_lifetime(std::shared_ptr<shell_page> page) : m_page{std::move(page)} {}
  page_lifetime(const page_lifetime&) = delete;
  page_lifetime& operator=(const page_lifetime&) = delete;
  ~page_lifetime() { m_page->close(); }

 private:
  std::shared_ptr<shell_page> m_page;
};

commands::result to_result(const CommandResult& r) {
  if (auto* e = std::get_if<CommandError>(&r)) return commands::result::error(e->message);
  return commands::result::value(std::get<nlohmann::json>(r));
}

class program_assistant_server final : public shell::assistant_server {
 public:
  void start(shell::app& app, bool et_mcp_on) override {
    auto page = std::make_shared<shell_page>(app);
    app.state().manage(std::make_shared<page_lifetime>(page));
    auto server = setup_mcp_server(page, et_mcp_on);
    // When the state refuses the new server, the one it already holds is used, so the commands and
    // stop() work on the managed server.
    if (!app.state().manage(server)) server = app.state().try_get<McpServer>();
    // The handlers and m_server hold the server weakly, so a registered command does not keep it
    // alive after its owners release it.
    std::weak_ptr<McpServer> weak = server;
    m_server = weak;
    // Wraps a command so that the server is locked for the length of one call; when it is gone,
    // the page gets an error.
    auto with_server = [weak](auto fn) {
      return [weak, fn](const commands::call& c) {
        auto s = weak.lock();
        if (!s) return commands::result::error("no MCP server");
        return fn(s, c);
      };
    };
    bool ok = commands::register_command(app, "mcp_reply",
                                         with_server([](auto s, const commands::call& c) {
                                           return to_result(mcp_reply(*s, c.args));
                                         }));
    // The registration stands left of && so that it runs even when an earlier one failed.
    ok = commands::register_command(app, "mcp_settings",
                                    with_server([](auto s, const commands::call&) {
                                      return commands::result::value(mcp_settings(*s));
                                    })) &&
         ok;
    ok = commands::register_command(app, "mcp_configure",
                                    with_server([](auto s, const commands::call& c) {
                                      return to_result(mcp_configure(s, c.args));
                                    })) &&
         ok;
    if (!ok) shell::log("assistant server: its commands could not be registered");
    // A server that is off without an error logs nothing here.
    auto status = mcp_settings(*server);
    if (status["listening"].get<bool>())
      shell::log("assistant server listening on 127.0.0.1:" + status["port"].dump());
    else if (status["error"].is_string())
      shell::log("assistant server not listening: " + status["error"].get<std::string>());
  }

  void stop() override {
    // Does nothing before start() or after the server is gone.
    if (auto s = m_server.lock()) close_mcp_server(*s);
  }

 private:
  std::weak_ptr<McpServer> m_server;
};

}  // namespace

std::shared_ptr<shell::assistant_server> make_assistant_server() {
  return std::make_shared<program_assistant_server>();
}

}  // namespace zelvo::mcp
