// Which pages may invoke the program's commands.
//
// Only the program's own page: a URL under the app scheme, or a blob: URL whose inner URL is
// under it. data:, about:, file: and every http(s) host (localhost forms included: any local
// process can listen there) are foreign.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::commands {

inline constexpr std::string_view app_scheme = "zelvo";
inline constexpr std::string_view not_allowed = "not allowed";

// The URL's scheme in lower case, or nothing when the text does not start with a valid scheme.
std::optional<std::string> url_scheme(std::string_view url);

bool is_app_origin(std::string_view url) noexcept;

// Nothing when the calling web view's URL was read and is the app's; else "not allowed".
std::optional<std::string> require_app_origin(const std::optional<std::string>& page_url);

// The Origin header of a command request, which the web engine sets for the document that made
// it (a page cannot set it): the app's origin for the program's own pages. A frame inside the
// page, while the web view's URL is still the app's, sends "null", its own origin or nothing.
bool is_app_document(const std::optional<std::string>& origin_header) noexcept;

}  // namespace zelvo::commands
