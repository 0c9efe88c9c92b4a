// The program's own parts (page store, command channel, commands) with every navigation allowed,
// so that a page under a data: address exists and can post to the command channel. Each command
// and its reply are written to standard error: "harness-command <label> <name> <status> <body>".
#include <nlohmann/json.hpp>

#include "platform/run_app.hpp"
#include "shell/app.hpp"
#include "shell/command_channel.hpp"
#include "shell/seams.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zelvo::shell;

// Posts every command name as a simple request (no preflight, so it reaches the shell).
constexpr const char* data_page =
    "data:text/html;charset=utf-8,"
    "%3Cscript%3E"
    "for%20(const%20n%20of%20%5B'pdf_page','open_page','save_file','open_file','mcp_reply','print_"
    "page',"
    "'opened_files','mcp_settings','update_check','mcp_configure','update_install'%5D)"
    "%20fetch('ipc://localhost/"
    "'%2Bn,%7Bmethod:'POST',mode:'no-cors',body:'%7B%7D'%7D).catch(()=%3E0);"
    "%3C/script%3E";

class logging_handler final : public command_handler {
 public:
  explicit logging_handler(std::shared_ptr<command_handler> real) : m_real{std::move(real)} {}

  void handle(command_request request, command_reply reply) noexcept override {
    auto label = request.window_label;
    auto name = request.name;
    auto shared = std::make_shared<command_reply>(std::move(reply));
    command_reply logged{[label, name, shared](int status, std::string body) {
      std::string line = "harness-command " + label + " " + name + " " + std::to_string(status) +
                         " " + body + "\n";
      std::fputs(line.c_str(), stderr);
      std::fflush(stderr);
      if (status == 200)
        shared->resolve(body);
      else
        shared->reject(nlohmann::json::parse(body, nullptr, false).is_string()
                           ? nlohmann::json::parse(body).get<std::string>()
                           : body,
                       status);
    }};
    m_real->handle(std::move(request), std::move(logged));
  }

 private:
  std::shared_ptr<command_handler> m_real;
};

class allow_all final : public navigation_policy {
 public:
  bool decide(const std::string&, const std::string&, kind how) override {
    return how == kind::navigate;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  zelvo::platform::app_parts parts;
  parts.commands = [](app& application) {
    application.run_on_main(
        [&application] { application.open_window("data", data_page, 480, 400); });
    return std::make_shared<logging_handler>(zelvo::commands::make_command_handler(application));
  };
  parts.navigation = [](app&) { return std::make_shared<allow_all>(); };
  return zelvo::platform::run_app(args, std::move(parts));
}
