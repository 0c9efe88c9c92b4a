// The window mode on GTK 3 and WebKitGTK 4.1. This header is free of GTK: the entry includes it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.hpp"
#include "shell/command_channel.hpp"
#include "shell/seams.hpp"

namespace zelvo::platform {

struct app_parts {
  // Made once the application exists; null members fall back to the defaults of shell/seams.hpp.
  std::function<std::shared_ptr<shell::command_handler>(shell::app&)> commands{};
  std::function<std::shared_ptr<shell::navigation_policy>(shell::app&)> navigation{};
  std::shared_ptr<shell::assistant_server> assistant{};
  // Replaces the set-up hook (benchmarks and tests that open their own first window).
  std::function<shell::result<void>(shell::app&)> setup{};
};

// Builds the application, runs the set-up hook inside the event loop and runs the loop until the
// last window closes. Returns the process exit code.
int run_app(const std::vector<std::string>& args, app_parts parts);

}  // namespace zelvo::platform
