// The page commands of the assistant server (mcp_settings, mcp_configure, mcp_reply) and the
// start-up steps of the set-up hook. The command guard runs before any of these.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <variant>

#include "server.hpp"

namespace zelvo::mcp {

// A command's reply: a JSON value, or the error text the page shows.
struct CommandError {
  std::string message;
};
using CommandResult = std::variant<nlohmann::json, CommandError>;

// The Assistant settings record: enabled, error, exe, key, listening, name, port.
nlohmann::json mcp_settings(McpServer& server);

// mcp_configure {enabled, port, renew?}: saves first and changes memory only when the file took
// the new values, then restarts the listener.
CommandResult mcp_configure(const std::shared_ptr<McpServer>& server, const nlohmann::json& args);

// mcp_reply {id, body?, missing?}: hands the page's answer to the waiting connection.
CommandResult mcp_reply(McpServer& server, const nlohmann::json& args);

// Start-up: read the settings, make and save a key when there is none, switch the server on for
// this run when `et_mcp_on` (ET_MCP is exactly "1"), create the server and start it.
std::shared_ptr<McpServer> setup_mcp_server(std::shared_ptr<PageHost> page, bool et_mcp_on);
bool et_mcp_value_on(const char* value);

}  // namespace zelvo::mcp
