// Printing on WebKitGTK: pdf_page through a print operation to a file, print_page through the
// web view's own print dialog.
#pragma once

#include "commands/shell_glue.hpp"
#include "shell/app.hpp"

namespace zelvo::platform {

// Registers pdf_page and print_page with the program's commands; a print still waiting when the
// program closes ends at once.
void add_print_commands(commands::shell_command_handler& handler, shell::app& application);

}  // namespace zelvo::platform
