// The two update commands in the program: `update_check(auto)` and `update_install()`.
#pragma once

#include "commands/dispatcher.hpp"
#include "shell/app.hpp"

namespace zelvo::update {

// Installs both handlers in the dispatcher. The Pending update is the application's managed state.
void add_update_commands(commands::dispatcher& table, shell::app& application);

// The page call that reports download progress.
std::string progress_script(std::uint64_t got, std::optional<std::uint64_t> total);

}  // namespace zelvo::update
