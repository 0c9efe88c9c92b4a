// Finishing a custom-scheme request with a status, headers and a body held in memory.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

namespace zelvo::platform {

using header_list = std::vector<std::pair<std::string, std::string>>;

// Ends the request with exactly one response. The body is moved into the response stream.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const header_list& headers, std::string body);

}  // namespace zelvo::platform
