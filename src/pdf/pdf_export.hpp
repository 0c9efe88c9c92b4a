// pdf_page: the page as it is prepared for printing, written to a PDF file.
//
// The target comes from the save dialog, from a path given by an assistant, or is
// Documents/Zelvo/<name>.pdf. The web view prints into a temporary file beside the target,
// which takes the target's place by rename only once it is complete: a failed or timed-out
// export leaves whatever was there as it was. Without the dialog an existing file is never
// replaced; the next free name "<name> (2).pdf", "(3)", ... is taken and replied instead.
#pragma once

#include "commands/dispatcher.hpp"
#include "commands/file_commands.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zelvo::pdf {

namespace fs = std::filesystem;

inline constexpr std::string_view product_title = "Zelvo";
inline constexpr std::string_view path_error =
    "the path must be absolute (or start with ~/), without ..";
inline constexpr std::string_view home_error = "PDFs can only be written inside the home folder";
inline constexpr std::string_view extension_error = "the path must end in .pdf";
inline constexpr std::string_view no_home = "the home folder could not be found";
inline constexpr std::string_view took_too_long = "the PDF took too long";
inline constexpr std::string_view not_written = "the PDF could not be written";
inline constexpr std::string_view view_failed = "the web view did not write the PDF";

// The file name without extension: NUL " * / : < > ? \ | each become "-", trimmed, at most 200
// bytes (cut at a character boundary); blank gives "Zelvo".
std::string file_name(std::string_view name);

// A path given by an assistant: "~/" is the home folder; it must be absolute without "..", lie
// inside the home folder once symbolic links are resolved (of the target and of its nearest
// existing ancestor), and end in .pdf in any letter case. The resolved path, or the error text.
std::variant<fs::path, std::string> resolve_given_path(std::string_view given,
                                                       const fs::path& home);

// Documents/Zelvo/<name>.pdf, or home/Zelvo/<name>.pdf without a Documents folder.
fs::path default_target(const std::optional<fs::path>& documents, const fs::path& home,
                        const std::string& name);

// `target` when nothing is there (not even a dangling link), else the first free
// "<stem> (n)<ext>" for n = 2 ... 999; nothing when none is free.
std::optional<fs::path> free_name(const fs::path& target);

// Waits until `file` has a size that is not zero and read `stable_reads` times in a row (a
// failed read starts the count again), polling every `every`, at most `max_polls` times and
// not past `deadline`. True when written.
bool wait_written(const fs::path& file, int stable_reads, int max_polls,
                  std::chrono::milliseconds every, std::chrono::steady_clock::time_point deadline);

// The web view's print to a PDF file.
class printer {
 public:
  virtual ~printer() = default;
  // Prints the page of the window `label` into `file` (A4, backgrounds on) and waits for the
  // web view's answer, at most `limit`: nothing when it reports success, else an error text
  // (took_too_long when no answer came). Called on a command pool thread, never the window's.
  virtual std::optional<std::string> print_to_pdf(const std::string& label, const fs::path& file,
                                                  std::chrono::milliseconds limit) = 0;
};

struct export_services {
  commands::file_dialogs* dialogs{nullptr};
  printer* print{nullptr};
  std::function<std::optional<fs::path>()> home;
  std::function<std::optional<fs::path>()> documents;
  // Opens a written PDF with the system's viewer; failures are ignored.
  std::function<void(const fs::path&)> open;
  std::chrono::milliseconds print_limit{60000};
  // Size polls after the print: at most `max_polls`, every `poll_every`, and the export ends
  // within `total_limit` of asking the web view (so an assistant's export, with the page's
  // wait for its solution, fits in the endpoint's wait).
  int stable_reads{4};
  int max_polls{600};
  std::chrono::milliseconds poll_every{100};
  std::chrono::milliseconds total_limit{100000};
};

// pdf_page(name, path, dialog, open) -> the written path, or null when the dialog was cancelled.
commands::result pdf_page(const commands::call& c, const export_services& services);

}  // namespace zelvo::pdf
