// The window layer with a test page and a command handler that reports what it received.
// Commands: echo (replies from another thread with what the shell read), size (length and a
// checksum of the body), fail, drop (ends without
// a reply), page_calls (four threads make page calls), opened (takes the waiting exercise files),
// menu (runs a menu action by identifier).
#include <nlohmann/json.hpp>

#include <thread>
#include <vector>

#include "platform/run_app.hpp"
#include "shell/app.hpp"
#include "shell/menu.hpp"

namespace {

using namespace zelvo::shell;

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

class test_handler final : public command_handler {
 public:
  explicit test_handler(app& application) : m_app{application} {}

  void handle(command_request request, command_reply reply) noexcept override {
    try {
      if (request.name == "echo") {
        std::thread{[request = std::move(request), reply = std::move(reply)]() mutable {
          auto found = request.headers.find("x-file-name");
          nlohmann::json value{{"name", request.name},
                               {"page_uri", request.page_uri},
                               {"label", request.window_label},
                               {"content_type", request.content_type},
                               {"body_hex", hex(request.body)},
                               {"file_name", found == request.headers.end() ? "" : found->second}};
          reply.resolve(value.dump());
        }}.detach();
      } else if (request.name == "size") {
        std::uint64_t sum = 0;
        for (unsigned char c : request.body) sum = (sum * 31 + c) % 1000000007;
        reply.resolve(nlohmann::json{{"size", request.body.size()}, {"sum", sum}}.dump());
      } else if (request.name == "fail") {
        reply.reject("it failed on purpose");
      } else if (request.name == "drop") {
        // the reply ends here without an answer
      } else if (request.name == "page_calls") {
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
          threads.emplace_back([this, t] {
            for (int i = 0; i < 50; ++i)
              m_app.page_call("window.__etDesktop && window.__etDesktop.mark(" + std::to_string(t) +
                              ", " + std::to_string(i) + ")");
          });
        }
        for (auto& thread : threads) thread.join();
        reply.resolve("null");
      } else if (request.name == "has_main") {
        reply.resolve(m_app.has_window("main") ? "true" : "false");
      } else if (request.name == "opened") {
        auto waiting = m_app.state().try_get<Opened>();
        reply.resolve(
            nlohmann::json(waiting ? waiting->take() : std::vector<std::string>{}).dump());
      } else if (request.name == "menu") {
        auto id = nlohmann::json::parse(request.body).at("id").get<std::string>();
        on_menu_event(m_app, id);
        reply.resolve("null");
      } else {
        reply.reject("unknown command " + request.name, 404);
      }
    } catch (const std::exception& e) {
      reply.reject(e.what());
    }
  }

 private:
  app& m_app;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  zelvo::platform::app_parts parts;
  parts.commands = [](app& application) { return std::make_shared<test_handler>(application); };
  return zelvo::platform::run_app(args, std::move(parts));
}
