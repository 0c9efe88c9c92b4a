// The top level of a JSON-RPC message read as text: where its "id" stands and what kind of
// value it is, without turning numbers into doubles, so that the id goes back exactly as sent.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelvo::mcp {

struct MessageShape {
  enum class Id { none, null, string, number, other };
  bool json{false};    // the whole text is one JSON value
  bool object{false};  // ... and it is an object
  Id id_kind{Id::none};
  std::string id;  // the "id" member's JSON text as sent (the last one when repeated)
  bool has_method{false};
  bool method_is_string{false};
  bool has_result_or_error{false};  // a response of the client, not a request
};

MessageShape inspect_message(std::string_view text);

// The reply with its top-level "id" value replaced by `id` (JSON text); unchanged when the reply
// is not an object with an id. (The page writes a number it cannot hold, 1e400, as null.)
std::string with_id(std::string_view reply, std::string_view id);

// The answer for a message that is not a request the page can serve as it stands: a -32600 error
// text for a bad id or a missing method; none when the page should have it.
std::optional<std::string> invalid_request(const MessageShape& m);

}  // namespace zelvo::mcp
