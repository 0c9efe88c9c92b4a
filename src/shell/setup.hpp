// Process entry and the application's set-up hook.
#pragma once

#include <string>
#include <vector>

#include "shell/result.hpp"

namespace zelvo::shell {

class app;
class assistant_server;

// True when one of the arguments (the program path included) is exactly "--mcp-bridge".
bool is_bridge_mode(const std::vector<std::string>& args);

// True when the value of ET_MCP (null when unset) is exactly "1".
bool et_mcp_on(const char* value);

// The set-up hook, on the main thread once the event loop runs: starts the assistant server,
// installs the menu, opens the main window on index.html at 1280 x 840 and queues the exercise
// files among `args`, telling the page when there are any.
result<void> setup_app(app& application, const std::vector<std::string>& args,
                       assistant_server& server, bool et_mcp);

}  // namespace zelvo::shell
