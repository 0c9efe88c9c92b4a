/*
 * Carries the outcome of one command back through its sender at most once. resolve, reject and the
 * destructor all end in deliver, where an atomic flag shared by the callers lets the first through
 * and makes later ones do nothing.
 */
#include "shell/command_channel.hpp"

#include <atomic>
#include <nlohmann/json.hpp>

#include "shell/log.hpp"

namespace zelvo::shell {

struct command_reply::shared {
  sender send;
  std::atomic<bool> done{false};

  void deliver(int status, std::string body) {
    if (done.exchange(true)) return;
    try {
      // The destructor comes through here, so an exception must not escape. The flag stays set,
      // and a failed send is not repeated.
      send(status, std::move(body));
    } catch (...) {
      log("the command reply could not be delivered");
    }
  }
};

command_reply::command_reply(sender send) : m_state{std::make_shared<shared>()} {
  m_state->send = std::move(send);
}

command_reply::~command_reply() {
  // A moved-from reply has a null state, so its destruction sends nothing.
  if (m_state && !m_state->done.load()) {
    m_state->deliver(500, json_string("the command ended without a reply"));
  }
}

void command_reply::resolve(std::string json_value) {
  if (m_state) m_state->deliver(200, std::move(json_value));
}

void command_reply::reject(const std::string& error_text, int status) {
  if (m_state) m_state->deliver(status, json_string(error_text));
}

bool command_reply::replied() const { return m_state && m_state->done.load(); }

void refusing_command_handler::handle(command_request request, command_reply reply) noexcept {
  try {
    log("command refused (no command handler in this build): " + request.name);
    reply.reject("this build of the program answers no commands: " + request.name + " refused");
  } catch (...) {
  }
}

std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace zelvo::shell
