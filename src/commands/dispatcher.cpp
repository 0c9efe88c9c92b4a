/*
 * Takes a page's command from its name to a reply. dispatch checks the name, origin, body and
 * handler in that order, then runs the handler on the calling thread or posts it to the pool.
 * Handlers read their arguments through the typed readers, whose argument_error becomes an error
 * reply in run. One mutex guards the handler table and another the count of running tasks, which
 * drain waits on.
 */
#include "dispatcher.hpp"

#include "guard.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <condition_variable>
#include <cstdint>

namespace zelvo::commands {

using nlohmann::json;

// The count lets drain wait for the tasks while the workers stay usable, whereas joining the
// thread pool would end it.
struct dispatcher::pool {
  explicit pool(std::size_t threads) : workers{threads} {}
  boost::asio::thread_pool workers;
  std::mutex mutex;
  std::condition_variable idle;
  std::size_t running{0};
};

namespace {

std::string bad_arg(const call& c, std::string_view key, std::string_view expected) {
  return "invalid args `" + std::string{key} + "` for command `" + std::string{c.info.name} +
         "`: " + std::string{expected};
}

// The reference points into the call's own arguments, so it must not outlive the call.
const json& field(const call& c, std::string_view key) {
  auto it = c.args.find(key);
  if (it == c.args.end()) throw argument_error{bad_arg(c, key, "missing required key")};
  return *it;
}

// Runs the handler and turns every exception into an error reply.
result run(const handler& h, const call& c) noexcept {
  try {
    return h(c);
  } catch (const argument_error& e) {
    return result::error(e.what());
  } catch (const std::exception& e) {
    return result::error("command " + std::string{c.info.name} + " failed: " + e.what());
  } catch (...) {
    return result::error("command " + std::string{c.info.name} + " failed");
  }
}

void send(const reply_fn& reply, const result& r) noexcept {
  try {
    reply(r);
  } catch (...) {
    // A reply channel that throws has lost its page; nothing is left to tell.
  }
}

}  // namespace

// The name is compared as given: one with capitals finds nothing, since the stored names are in
// lower case.
std::optional<std::string> call::header(std::string_view lower_name) const {
  auto it = headers.find(std::string{lower_name});
  if (it == headers.end()) return std::nullopt;
  return it->second;
}

// An empty array gives an empty list, but a single element that is not a string refuses the whole
// argument.
std::vector<std::string> string_list_arg(const call& c, std::string_view key) {
  const auto& v = field(c, key);
  if (!v.is_array()) throw argument_error{bad_arg(c, key, "expected an array of strings")};
  std::vector<std::string> out;
  for (const auto& e : v) {
    if (!e.is_string()) throw argument_error{bad_arg(c, key, "expected an array of strings")};
    out.push_back(e.get<std::string>());
  }
  return out;
}

std::string string_arg(const call& c, std::string_view key) {
  const auto& v = field(c, key);
  if (!v.is_string()) throw argument_error{bad_arg(c, key, "expected a string")};
  return v.get<std::string>();
}

bool bool_arg(const call& c, std::string_view key) {
  const auto& v = field(c, key);
  if (!v.is_boolean()) throw argument_error{bad_arg(c, key, "expected a boolean")};
  return v.get<bool>();
}

// 9223372036854775807 passes and 9223372036854775808 is refused. So is 2.0, which JSON parsing
// stores as a floating-point number.
std::int64_t int_arg(const call& c, std::string_view key) {
  const auto& v = field(c, key);
  // An unsigned value above the signed range would wrap around.
  bool fits =
      v.is_number_integer() && !(v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX);
  if (!fits) throw argument_error{bad_arg(c, key, "expected an integer")};
  return v.get<std::int64_t>();
}

std::string not_available(std::string_view name) {
  return "the command " + std::string{name} + " is not available in this build yet";
}

dispatcher::dispatcher(std::size_t pool_threads) : m_pool{std::make_unique<pool>(pool_threads)} {}

// Posted tasks use this object and its pool, so they must all end before any member is destroyed.
dispatcher::~dispatcher() { m_pool->workers.join(); }

bool dispatcher::register_handler(std::string_view name, handler h) {
  auto* info = find_command(name);
  if (!info) return false;
  register_handler(info->id, std::move(h));
  return true;
}

// A second registration for the same command replaces the first.
void dispatcher::register_handler(command id, handler h) {
  std::lock_guard lock{m_mutex};
  m_handlers[static_cast<std::size_t>(id)] = std::move(h);
}

// Returns a copy, so the handler runs without the lock and a slow one does not block registration
// or other lookups.
handler dispatcher::handler_for(command id) {
  std::lock_guard lock{m_mutex};
  return m_handlers[static_cast<std::size_t>(id)];
}

bool dispatcher::dispatch(incoming in, reply_fn reply) noexcept {
  try {
    const command_info* info = find_command(in.name);
    if (!info) {
      send(reply, result::error(is_plugin_command(in.name) ? acl_refusal(in.name)
                                                           : unknown_command(in.name)));
      return false;
    }
    // Building the call dereferences page_url, so the guard has to refuse a missing URL before
    // that point.
    if (auto refused = require_app_origin(in.page_url)) {
      send(reply, result::error(*refused));
      return true;
    }

    call c{*info,
           json::object(),
           !in.json_body,
           {},
           std::move(in.headers),
           *in.page_url,
           std::move(in.window_label)};
    // Raw bytes are for save_file alone (which answers JSON with its own error).
    bool bad_args = !in.json_body && info->body == body_kind::json;
    // An empty JSON body is accepted and leaves the arguments as an empty object, so a command
    // without arguments needs no body.
    if (in.json_body && !in.body.empty()) {
      // With exceptions switched off, malformed text gives a discarded value. Valid JSON such as
      // [1] parses but is refused too, as it is not an object.
      c.args = json::parse(in.body, nullptr, false);
      bad_args = c.args.is_discarded() || !c.args.is_object();
    } else if (!in.json_body) {
      c.body = std::move(in.body);
    }
    if (bad_args) {
      send(reply, result::error("invalid args for command `" + std::string{info->name} +
                                "`: expected a JSON object"));
      return true;
    }

    handler h = handler_for(info->id);
    if (!h) {
      send(reply, result::error(not_available(info->name)));
      return true;
    }
    if (info->runs == run_mode::at_once) {
      send(reply, run(h, c));
      return true;
    }
    {
      // Counted before posting: a quick task could otherwise lower the count from zero and wrap it
      // around, or drain could miss a task already queued.
      std::lock_guard lock{m_pool->mutex};
      ++m_pool->running;
    }
    boost::asio::post(m_pool->workers,
                      [this, h = std::move(h), c = std::move(c), reply = std::move(reply)]() {
                        // The reply goes out before the count drops, so when drain returns the
                        // counted tasks have replied. Neither run nor send lets an exception out,
                        // so the count is always lowered.
                        send(reply, run(h, c));
                        std::lock_guard lock{m_pool->mutex};
                        if (--m_pool->running == 0) m_pool->idle.notify_all();
                      });
    return true;
  } catch (...) {
    send(reply, result::error("the command could not be dispatched"));
    return true;
  }
}

// Tasks dispatched during the wait prolong it. A pool handler must not call this, because its own
// task is still counted and the wait would never end.
void dispatcher::drain() {
  std::unique_lock lock{m_pool->mutex};
  m_pool->idle.wait(lock, [&] { return m_pool->running == 0; });
}

}  // namespace zelvo::commands
