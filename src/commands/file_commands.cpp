/*
 * Runs the page's file commands: a handler turns a call into a dialog request or a list of waiting
 * paths, leaves the disk work to read_opened_file or replace_file, and packs the outcome into a
 * result. The handlers keep no state; what they need comes through file_services, which
 * register_file_commands binds by pointer. A cancelled dialog counts as a normal value, a failure
 * as an error text.
 */
#include "file_commands.hpp"

#include "file_io.hpp"

namespace zelvo::commands {

using nlohmann::json;

namespace {

constexpr std::string_view no_dialogs = "file dialogs are not available";

}  // namespace

// An unreadable file does not stop the rest: its entry carries the reason in third place, so the
// list keeps one entry per path, in order.
json read_opened_files(const std::vector<std::filesystem::path>& paths) {
  json list = json::array();
  for (const auto& p : paths) {
    auto read = read_opened_file(p);
    if (auto* f = std::get_if<opened_file>(&read))
      list.push_back(json::array({f->name, f->text, ""}));
    else
      list.push_back(json::array({display_name(p), "", std::get<std::string>(read)}));
  }
  return list;
}

result open_file(const call& c, const file_services& services) {
  auto extensions = clean_extensions(string_list_arg(c, "extensions"));
  if (!services.dialogs) return result::error(std::string{no_dialogs});

  open_dialog_request request{c.window_label, std::nullopt, open_filter(extensions)};
  // Calling an empty std::function throws, hence the test first.
  if (services.default_folder) request.folder = services.default_folder();

  auto answer = services.dialogs->choose_open(request);
  // Null lets the page tell a cancel from the [name, text] pair of an opened file.
  if (std::holds_alternative<std::monostate>(answer)) return result::value(nullptr);
  if (auto* err = std::get_if<std::string>(&answer)) return result::error(*err);

  const auto& chosen = std::get<std::filesystem::path>(answer);
  auto read = read_opened_file(chosen);
  // The reason is only the end of a sentence, so the name goes in front here; replace_file's text
  // already names its file.
  if (auto* err = std::get_if<std::string>(&read))
    return result::error("το «" + display_name(chosen) + "» " + *err);
  const auto& f = std::get<opened_file>(read);
  return result::value(json::array({f.name, f.text}));
}

result save_file(const call& c, const file_services& services) {
  if (!c.raw) return result::error("expected the file's bytes");
  if (!services.dialogs) return result::error(std::string{no_dialogs});

  auto name = save_name_from_header(c.header("x-file-name"));
  // Without a usable header the name is "zelvo", which has no dot, so the dialog gets no filter.
  save_dialog_request request{c.window_label, name, save_filter(name)};
  auto answer = services.dialogs->choose_save(request);
  if (std::holds_alternative<std::monostate>(answer)) return result::value(false);
  if (auto* err = std::get_if<std::string>(&answer)) return result::error(*err);

  if (auto err = replace_file(std::get<std::filesystem::path>(answer), c.body))
    return result::error(*err);
  return result::value(true);
}

result opened_files(const call&, const file_services& services) {
  std::vector<std::filesystem::path> paths;
  if (services.take_opened) paths = services.take_opened();
  return result::value(read_opened_files(paths));
}

void register_file_commands(dispatcher& d, const file_services& services) {
  const file_services* s = &services;
  d.register_handler(command::open_file, [s](const call& c) { return open_file(c, *s); });
  d.register_handler(command::save_file, [s](const call& c) { return save_file(c, *s); });
  d.register_handler(command::opened_files, [s](const call& c) { return opened_files(c, *s); });
}

}  // namespace zelvo::commands
