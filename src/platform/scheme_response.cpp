#include "platform/scheme_response.hpp"

#include <libsoup/soup.h>

namespace zelvo::platform {

namespace {

void free_string_cb(gpointer data) { delete static_cast<std::string*>(data); }

}  // namespace

void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type,
                    const header_list& headers, std::string body) {
  auto* held = new std::string{std::move(body)};
  GBytes* bytes = g_bytes_new_with_free_func(held->data(), held->size(), free_string_cb, held);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  auto* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Workaround (WebKitGTK 2.50): once headers are set, a content type that is not among them is
  // lost. Remove the header line when set_content_type survives set_http_headers.
  soup_message_headers_append(soup_headers, "Content-Type", content_type.c_str());
  for (const auto& [name, value] : headers)
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace zelvo::platform
