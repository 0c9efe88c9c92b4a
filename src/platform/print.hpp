// Printing on WebKitGTK: pdf_page through a print operation to a file, print_page through the
// web view's own print dialog.
#pragma once

#include <webkit2/webkit2.h>

#include "commands/shell_glue.hpp"
#include "shell/app.hpp"

namespace zelvo::platform {

// Points a print operation at GTK's "Print to File" printer: a PDF file at the URI, on A4.
void print_to_pdf_file(WebKitPrintOperation* operation, const char* uri);

// Registers pdf_page and print_page with the program's commands; a print still waiting when the
// program closes ends at once.
void add_print_commands(commands::shell_command_handler& handler, shell::app& application);

}  // namespace zelvo::platform
