// One dispatcher for every command the page invokes.
//
// The transport hands over each command with the calling web view's URL, read by the shell
// itself. The dispatcher looks the name up by exact bytes, refuses plugin names and unknown
// names, applies the origin guard before any handler runs, parses the JSON arguments, and runs
// the handler at once or on its thread pool. Every path replies exactly once; no exception
// leaves `dispatch`.
#pragma once

#include "command_table.hpp"
#include "result.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::commands {

struct incoming {
  std::string name;
  // Nothing when the web view's URL could not be read or another document than its page called.
  std::optional<std::string> page_url;
  std::string window_label;
  bool json_body{true};  // false: `body` is raw bytes (save_file)
  std::string body;
  std::map<std::string, std::string> headers;  // names in lower case
};

struct call {
  const command_info& info;
  nlohmann::json args;  // an object; empty for a raw body
  bool raw{false};
  std::string body;  // the raw bytes
  std::map<std::string, std::string> headers;
  std::string page_url;
  std::string window_label;

  std::optional<std::string> header(std::string_view lower_name) const;
};

// A missing or mistyped argument; its text goes back to the page as it is.
class argument_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Required arguments of a JSON command.
std::vector<std::string> string_list_arg(const call& c, std::string_view key);
std::string string_arg(const call& c, std::string_view key);
bool bool_arg(const call& c, std::string_view key);
std::int64_t int_arg(const call& c, std::string_view key);

using handler = std::function<result(const call&)>;
using reply_fn = std::function<void(const result&)>;

// The reply of a command whose handler is not registered (its part is not in this build).
std::string not_available(std::string_view name);

class dispatcher {
 public:
  // Tasks that wait for a user (dialogs) hold a thread each: keep a few spare.
  explicit dispatcher(std::size_t pool_threads = 8);
  ~dispatcher();
  dispatcher(const dispatcher&) = delete;
  dispatcher& operator=(const dispatcher&) = delete;

  // Installs the handler of one of the eleven commands; false for any other name.
  bool register_handler(std::string_view name, handler h);
  void register_handler(command id, handler h);

  // Returns false (after replying with the not-found or ACL text) for names outside the table.
  // `reply` may be called on this thread or on a pool thread.
  bool dispatch(incoming in, reply_fn reply) noexcept;

  // Waits until every task started so far has replied (tests and shutdown).
  void drain();

 private:
  handler handler_for(command id);

  struct pool;
  std::unique_ptr<pool> m_pool;
  std::mutex m_mutex;
  std::array<handler, command_table.size()> m_handlers{};
};

}  // namespace zelvo::commands
