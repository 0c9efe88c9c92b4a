// Known folders: Documents, home, and the web view's profile under the XDG data and cache folders.
#include <glib.h>

#include "platform/gtk_app.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

std::optional<std::filesystem::path> documents_folder() {
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (!documents || !*documents) return std::nullopt;
  return std::filesystem::path{documents};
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
  return std::filesystem::path{g_get_user_cache_dir()} / std::string{config::identifier} / "webview";
}

}  // namespace zelvo::platform
