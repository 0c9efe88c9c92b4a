// Known folders: Documents, home, and the web view's profile under the XDG data and cache folders.
#include <glib.h>

#include <system_error>

#include "platform/gtk_app.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

// The XDG documents folder when it names an existing folder other than home, else ~/Documents.
std::optional<std::filesystem::path> documents_folder() {
  std::error_code ec;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  auto home = home_folder();
  if (documents && *documents) {
    std::filesystem::path xdg{documents};
    bool is_home = home && std::filesystem::equivalent(xdg, *home, ec);
    if (!is_home && std::filesystem::is_directory(xdg, ec)) return xdg;
  }
  if (!home) return std::nullopt;
  return *home / "Documents";
}

std::optional<std::filesystem::path> home_folder() {
  const char* home = g_get_home_dir();
  if (!home || !*home) return std::nullopt;
  return std::filesystem::path{home};
}

std::filesystem::path profile_data_folder() {
  return std::filesystem::path{g_get_user_data_dir()} / std::string{config::identifier} / "webview";
}

std::filesystem::path profile_cache_folder() {
  return std::filesystem::path{g_get_user_cache_dir()} / std::string{config::identifier} /
         "webview";
}

}  // namespace zelvo::platform
