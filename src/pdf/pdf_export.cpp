/*
 * Turns the page of a window into a PDF file for the pdf_page command. pdf_page settles on a
 * target, creates its folder, reserves an empty file beside it, has the printer fill that file,
 * waits for its size to settle and lets commit give it the final name. The order matters: the
 * folder must exist before the reservation, and the target is touched only in the last step.
 * Failures travel back as error texts in variants or optionals, and the steps share no state
 * beyond the paths handed along.
 */
#include "pdf/pdf_export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <thread>

namespace zelvo::pdf {

namespace {

using clock = std::chrono::steady_clock;

// Tests ASCII blanks by hand, so the result does not depend on the locale and the bytes of UTF-8
// letters, negative where char is signed, are never passed to isspace.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return std::string{s};
}

// At most `limit` bytes, never ending inside a UTF-8 sequence.
std::string cut_utf8(std::string s, std::size_t limit) {
  if (s.size() <= limit) return s;
  // s[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the cut
  // would split a character, so it moves back to the lead byte: with limit 200 and a two-byte
  // letter at bytes 199 and 200, end becomes 199.
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  s.resize(end);
  return s;
}

// Only `a` is folded, and only its ASCII letters, so `b` must be passed in lower case.
bool lower_equals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x - 'A' + 'a' : x) == y;
         });
}

// Looks at the entry itself, not at what a link points to. A dangling link therefore counts as
// present: free_name passes over its name, and resolve_links stops at it instead of taking it for
// a missing folder.
bool exists_here(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// `p` is `base` itself or lies under it, comparing whole components.
bool under(const fs::path& p, const fs::path& base) {
  auto pi = p.begin();
  for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // a trailing separator
    // Whole components are compared because a plain prefix test would put /home/ann2 under
    // /home/ann.
    if (pi == p.end() || *pi != *bi) return false;
  }
  return true;
}

// The path with symbolic links resolved: its nearest existing ancestor made canonical, the
// components that do not exist yet joined as they are.
std::optional<fs::path> resolve_links(const fs::path& p) {
  fs::path existing = p;
  fs::path rest;
  // Moves missing components from the end of `existing` to the front of `rest`. With only
  // /home/ann present, /home/ann/out/a.pdf leaves `rest` as a.pdf, then out/a.pdf.
  while (!exists_here(existing)) {
    // The parent of the root is the root itself, so without this stop the loop could run forever.
    if (!existing.has_relative_path()) return std::nullopt;
    rest = rest.empty() ? existing.filename() : existing.filename() / rest;
    existing = existing.parent_path();
  }
  std::error_code ec;
  auto real = fs::canonical(existing, ec);  // a dangling or looping link fails here
  if (ec) return std::nullopt;
  return rest.empty() ? real : real / rest;
}

// An empty file with a fresh name beside `target`, for the print to fill.
std::variant<fs::path, std::string> reserve_temp(const fs::path& target) {
  std::random_device seed;
  std::mt19937_64 random{(static_cast<std::uint64_t>(seed()) << 32) ^ seed()};
  // The name adds 22 bytes to the stem (two dots, 16 hex digits, ".pdf"), so it has at most 142
  // bytes, below the usual limit of 255.
  auto stem = cut_utf8(target.stem().string(), 120);
  for (int attempt = 0; attempt < 8; ++attempt) {
    char tag[17];
    std::snprintf(tag, sizeof tag, "%016llx", static_cast<unsigned long long>(random()));
    auto temp = target.parent_path() / ("." + stem + "." + tag + ".pdf");
    // O_EXCL makes the call fail when anything has this name, a link included, so no existing file
    // is opened or emptied.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return temp;
    }
    // Only a name collision is worth another random tag; other errors, such as a folder without
    // write permission, would come back each time.
    if (errno != EEXIST) return target.parent_path().string() + ": " + std::strerror(errno);
  }
  return target.parent_path().string() + ": no temporary file could be made";
}

// Puts the finished temporary file in the target's place. `replace`: the user chose the
// target in the dialog and confirmed replacing it. Otherwise an existing file stays and the
// next free name is taken. The path written, or an error text.
std::variant<fs::path, std::string> commit(const fs::path& temp, fs::path target, bool replace) {
  std::error_code ec;
  if (replace) {
    // Both names are in one folder, so the rename swaps the file in as a single step and readers
    // see either the old PDF or the new one.
    fs::rename(temp, target, ec);
    if (ec) return target.string() + ": " + ec.message();
    return target;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    // A hard link is made only when nothing is at the target, so a file that appeared
    // since the name was picked is never replaced.
    fs::create_hard_link(temp, target, ec);
    if (!ec) {
      // Both names now refer to the same data, so removing the temporary one leaves the PDF at the
      // target.
      fs::remove(temp, ec);
      return target;
    }
    if (ec != std::errc::file_exists) {
      // A disk without hard links: rename, after one more look.
      if (exists_here(target)) return target.string() + ": the file appeared meanwhile";
      fs::rename(temp, target, ec);
      if (ec) return target.string() + ": " + ec.message();
      return target;
    }
    // Something took the name after it was picked. A new free name is looked up and linked in the
    // next round, for at most eight rounds.
    auto next = free_name(target);
    if (!next) return target.string() + ": no free file name";
    target = *next;
  }
  return target.string() + ": no free file name";
}

// A missing key and an explicit null both mean "not given"; a value of another type throws.
std::optional<std::string> optional_string_arg(const commands::call& c, std::string_view key) {
  auto it = c.args.find(key);
  if (it == c.args.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw commands::argument_error{"invalid args `" + std::string{key} + "` for command `" +
                                   std::string{c.info.name} + "`: expected a string or null"};
  return it->get<std::string>();
}

}  // namespace

std::string file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char ch : name) {
    bool bad = ch == '\0' || std::strchr("\"*/:<>?\\|", ch) != nullptr;
    out.push_back(bad ? '-' : ch);
  }
  // The first trim keeps leading blanks from using up the 200 bytes; the second removes a blank
  // that the cut may have left at the end.
  out = trim(cut_utf8(trim(out), 200));
  return out.empty() ? std::string{product_title} : out;
}

std::variant<fs::path, std::string> resolve_given_path(std::string_view given,
                                                       const fs::path& home) {
  auto text = trim(given);
  // Only a leading "~/" is expanded. A bare "~" or "~user/x" stays a relative path and is refused
  // below.
  fs::path p = text.rfind("~/", 0) == 0 ? home / text.substr(2) : fs::path{text};
  if (!p.is_absolute()) return std::string{path_error};
  // This must come before lexically_normal, which would remove the ".." textually and could name a
  // different folder when the component before it is a link.
  for (const auto& part : p)
    if (part == "..") return std::string{path_error};
  p = p.lexically_normal();

  std::error_code ec;
  // The home folder may itself be reached through a link, so it is resolved too; otherwise the
  // resolved target would not compare as lying under it.
  auto real_home = fs::canonical(home, ec);
  if (ec) return std::string{no_home};
  auto real = resolve_links(p);
  if (!real || !under(*real, real_home) ||
      real->lexically_normal() == real_home.lexically_normal() || !real->has_filename())
    return std::string{home_error};

  if (!lower_equals(p.extension().string(), ".pdf")) return std::string{extension_error};
  return real->lexically_normal();
}

fs::path default_target(const std::optional<fs::path>& documents, const fs::path& home,
                        const std::string& name) {
  // `name` must have been through file_name: a "/" inside it would add folders, and a leading one
  // would replace everything to its left.
  return (documents ? *documents : home) / std::string{product_title} / (name + ".pdf");
}

// The answer holds only for the moment of the check, which is why commit tests the name again by
// making the link.
std::optional<fs::path> free_name(const fs::path& target) {
  if (!exists_here(target)) return target;
  auto stem = target.stem().string();
  auto ext = target.extension().string();
  for (int n = 2; n < 1000; ++n) {
    auto candidate = target.parent_path() / (stem + " (" + std::to_string(n) + ")" + ext);
    if (!exists_here(candidate)) return candidate;
  }
  return std::nullopt;
}

bool wait_written(const fs::path& file, int stable_reads, int max_polls,
                  std::chrono::milliseconds every, clock::time_point deadline) {
  std::uintmax_t last = 0;
  int same = 0;  // reads in a row of the size `last`
  for (int poll = 0; poll < max_polls; ++poll) {
    if (poll > 0) {
      // Gives up before a sleep that would end after the deadline, instead of overshooting it.
      if (clock::now() + every > deadline) return false;
      std::this_thread::sleep_for(every);
    }
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (ec) {
      same = 0;
      continue;
    }
    // The first good read counts as 1 whatever `last` holds. Sizes 5000, 9000, 9000, 9000, 9000
    // give 1, 1, 2, 3, 4, so with four stable reads the fifth poll succeeds.
    same = same > 0 && last == size ? same + 1 : 1;
    last = size;
    // reserve_temp leaves an empty file, so a steady size of zero means that nothing has been
    // written yet.
    if (size != 0 && same >= stable_reads) return true;
  }
  return false;
}

commands::result pdf_page(const commands::call& c, const export_services& s) {
  auto name = file_name(commands::string_arg(c, "name"));
  auto given = optional_string_arg(c, "path");
  bool dialog = commands::bool_arg(c, "dialog");
  bool open = commands::bool_arg(c, "open");

  auto home = s.home ? s.home() : std::nullopt;
  if (!home) return commands::result::error(std::string{no_home});

  fs::path target;
  if (dialog) {
    if (!s.dialogs) return commands::result::error("the save dialog is not available");
    auto answer = s.dialogs->choose_save(
        {c.window_label, name + ".pdf", commands::file_filter{"PDF", {"pdf"}}});
    // Cancelling is not an error: the caller gets null in place of a path.
    if (std::holds_alternative<std::monostate>(answer)) return commands::result::value(nullptr);
    if (auto* err = std::get_if<std::string>(&answer)) return commands::result::error(*err);
    target = std::get<fs::path>(answer);
  } else if (given && !trim(*given).empty()) {
    auto resolved = resolve_given_path(*given, *home);
    if (auto* err = std::get_if<std::string>(&resolved)) return commands::result::error(*err);
    target = std::get<fs::path>(resolved);
  } else {
    target = default_target(s.documents ? s.documents() : std::nullopt, *home, name);
  }

  auto folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return commands::result::error(folder.string() + ": " + ec.message());
  // A name from the dialog is kept even if it exists, as replacing it was confirmed there; other
  // targets move on to a free name.
  if (!dialog) {
    auto free = free_name(target);
    if (!free) return commands::result::error(target.string() + ": no free file name");
    target = *free;
  }

  auto temp = reserve_temp(target);
  if (auto* err = std::get_if<std::string>(&temp)) return commands::result::error(*err);
  const auto& temp_path = std::get<fs::path>(temp);
  auto drop = [&] { fs::remove(temp_path, ec); };

  // Taken before the print, so total_limit covers printing and polling together. With the
  // defaults, a print that uses its full 60 s leaves 40 s for the size to settle.
  auto started = clock::now();
  auto failed = s.print ? s.print->print_to_pdf(c.window_label, temp_path, s.print_limit)
                        : std::optional<std::string>{"printing is not available"};
  if (failed) {
    drop();
    return commands::result::error(*failed);
  }
  if (!wait_written(temp_path, s.stable_reads, s.max_polls, s.poll_every,
                    started + s.total_limit)) {
    drop();
    return commands::result::error(std::string{not_written});
  }
  auto written = commit(temp_path, target, dialog);
  if (auto* err = std::get_if<std::string>(&written)) {
    // A failed commit can leave the temporary file behind, so it is removed here as well.
    drop();
    return commands::result::error(*err);
  }
  const auto& path = std::get<fs::path>(written);
  if (open && s.open) {
    try {
      s.open(path);
    } catch (...) {
      // Opening is a courtesy; the file is written.
    }
  }
  return commands::result::value(path.string());
}

}  // namespace zelvo::pdf
