// Process entry: the stdio bridge when an argument is exactly "--mcp-bridge", else the window.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/run_app.hpp"
#include "shell/seams.hpp"
#include "shell/setup.hpp"

// Bridge mode is decided before any window part is built, and it ends the process with status 0
// whether or not the bridge is compiled in.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (zelvo::shell::is_bridge_mode(args)) {
#if ZELVO_HAVE_BRIDGE
    zelvo::bridge::run_bridge();
#else
    std::fputs("zelvo: the stdio bridge (--mcp-bridge) is not part of this build\n", stderr);
#endif
    std::exit(0);
  }

  zelvo::platform::app_parts parts;
#if ZELVO_HAVE_COMMANDS
  // These two factories need the app, so they are handed over as callables; the assistant server
  // needs none and is made right here.
  parts.commands = [](zelvo::shell::app& app) {
    return zelvo::commands::make_command_handler(app);
  };
  parts.navigation = [](zelvo::shell::app& app) {
    return zelvo::commands::make_navigation_policy(app);
  };
#endif
#if ZELVO_HAVE_MCP
  parts.assistant = zelvo::mcp::make_assistant_server();
#endif
  return zelvo::platform::run_app(args, std::move(parts));
}
