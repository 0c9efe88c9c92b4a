#include "commands.hpp"

#include "platform/posix/os.hpp"

namespace zelvo::mcp {

namespace {

CommandError arg_error(const char* command, const char* name, const char* expected) {
  return {std::string{"invalid args `"} + name + "` for command `" + command + "`: expected " +
          expected};
}

// A JSON integer that is not negative, whichever way the parser stored it.
std::optional<std::uint64_t> as_unsigned(const nlohmann::json& v) {
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

nlohmann::json mcp_settings(McpServer& srv) {
  McpConfig c = srv.config_copy();
  McpStatus s = srv.status_copy();
  nlohmann::json error = nullptr;
  bool listening = false;
  if (auto* f = std::get_if<Failed>(&s))
    error = f->message;
  else
    listening = std::get<Listening>(s).on;
  return {{"enabled", c.enabled}, {"error", error},         {"exe", posix::executable_path()},
          {"key", c.key},         {"listening", listening}, {"name", product_slug},
          {"port", c.port}};
}

CommandResult mcp_configure(const std::shared_ptr<McpServer>& srv, const nlohmann::json& args) {
  if (!args.is_object()) return CommandError{"invalid args for command `mcp_configure`"};
  auto enabled = args.find("enabled");
  if (enabled == args.end() || !enabled->is_boolean())
    return arg_error("mcp_configure", "enabled", "a boolean");
  auto port = args.find("port");
  if (port == args.end() || !port->is_number_integer())
    return arg_error("mcp_configure", "port", "an integer");
  auto renew = args.find("renew");
  if (renew != args.end() && !renew->is_null() && !renew->is_boolean())
    return arg_error("mcp_configure", "renew", "a boolean or null");
  bool want_new_key = renew != args.end() && renew->is_boolean() && renew->get<bool>();
  auto port_value = as_unsigned(*port);
  if (!port_value || *port_value < 1024 || *port_value > 65535)
    return CommandError{"Θύρα από 1024 έως 65535."};

  {
    auto configuring = srv->configuring();
    McpConfig current = srv->config_copy();
    McpConfig next = current;
    next.enabled = enabled->get<bool>();
    next.port = static_cast<std::uint16_t>(*port_value);
    if (want_new_key || !is_well_formed_key(next.key)) {
      try {
        next.key = new_mcp_key();
      } catch (const std::exception& e) {
        return CommandError{e.what()};
      }
    }
    // The file and the endpoint agree: nothing changes unless the save worked. Switching off
    // is the one exception: it always works, for this run, and the dialog says it was not kept.
    if (auto err = save_mcp_config(next)) {
      if (next.enabled || !current.enabled) return CommandError{*err};
      current.enabled = false;
      srv->set_config(current);
      start_mcp_server(srv);
      srv->set_status(Failed{"Ο διακομιστής σταμάτησε, αλλά η ρύθμιση δεν αποθηκεύτηκε: " + *err});
      return mcp_settings(*srv);
    }
    srv->set_config(next);
  }
  start_mcp_server(srv);
  return mcp_settings(*srv);
}

CommandResult mcp_reply(McpServer& srv, const nlohmann::json& args) {
  if (!args.is_object()) return CommandError{"invalid args for command `mcp_reply`"};
  auto id = args.find("id");
  std::optional<std::uint64_t> number;
  if (id != args.end()) number = as_unsigned(*id);
  if (!number) return arg_error("mcp_reply", "id", "an unsigned integer");
  auto body = args.find("body");
  if (body != args.end() && !body->is_null() && !body->is_string())
    return arg_error("mcp_reply", "body", "a string or null");
  auto missing = args.find("missing");
  if (missing != args.end() && !missing->is_null() && !missing->is_boolean())
    return arg_error("mcp_reply", "missing", "a boolean or null");
  std::uint64_t n = *number;
  if (missing != args.end() && missing->is_boolean() && missing->get<bool>()) {
    deliver_reply(srv, n, MissingReply{});
  } else {
    std::optional<std::string> text;
    if (body != args.end() && body->is_string()) text = body->get<std::string>();
    deliver_reply(srv, n, BodyReply{std::move(text)});
  }
  return nlohmann::json(nullptr);
}

bool et_mcp_value_on(const char* value) { return value && std::string_view{value} == "1"; }

std::shared_ptr<McpServer> setup_mcp_server(std::shared_ptr<PageHost> page, bool et_mcp_on) {
  tidy_mcp_settings();
  McpConfig c = load_mcp_config();
  // No key, or one that is not a key we made ("a", a few letters): a guessable key is none.
  if (!is_well_formed_key(c.key)) {
    try {
      c.key = new_mcp_key();
      (void)save_mcp_config(c);  // a read-only folder: run on with the key in memory
    } catch (const std::exception&) {
      // No random source: no key, so no request can pass.
    }
  }
  if (et_mcp_on) c.enabled = true;  // this run only: the file keeps its own value
  auto srv = std::make_shared<McpServer>(c, std::move(page));
  start_mcp_server(srv);
  return srv;
}

}  // namespace zelvo::mcp
