/*
 * Picks the exercise files out of the process arguments by name alone, keeping their order and any
 * duplicates.
 */
#include "shell/state.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace zelvo::shell {

namespace {

bool is_exercise_file(const std::string& path) {
  auto name_start = path.find_last_of('/');
  std::string_view name{path};
  // Without a slash the whole argument is the file name.
  if (name_start != std::string::npos) name.remove_prefix(name_start + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  auto ext = name.substr(dot + 1);
  constexpr std::string_view wanted = "zelvo";
  // Equal sizes come first, since std::equal reads as many characters from wanted as ext has. Only
  // ext is lowered: "A.ZELVO" matches, "a.zelvo2" does not.
  return ext.size() == wanted.size() &&
         std::equal(ext.begin(), ext.end(), wanted.begin(), [](char a, char b) {
           if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
           return a == b;
         });
}

}  // namespace

std::vector<std::string> exercise_files(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  std::copy_if(args.begin(), args.end(), std::back_inserter(kept), is_exercise_file);
  return kept;
}

}  // namespace zelvo::shell
