// The app scheme: each request is answered from the embedded asset store.
#include <libsoup/soup.h>

#include <string>

#include "platform/gtk_app.hpp"
#include "shell/asset_store.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

namespace {

void free_string_cb(gpointer data) { delete static_cast<std::string*>(data); }

void finish(WebKitURISchemeRequest* request, shell::assets::response reply) {
  auto* body = new std::string{std::move(reply.body)};
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), free_string_cb, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(reply.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, reply.content_type.c_str());
  // Once headers are set, the content type must be among them or it is lost.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", reply.content_type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  if (!reply.csp.empty()) soup_message_headers_append(headers, "Content-Security-Policy", reply.csp.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void app_request_cb(WebKitURISchemeRequest* request, gpointer) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  if (!parsed || !host || std::string_view{host} != config::app_host) {
    if (parsed) g_uri_unref(parsed);
    finish(request, {404, "text/plain; charset=utf-8", {}, "Not found"});
    return;
  }
  char* path = g_uri_unescape_string(g_uri_get_path(parsed), nullptr);
  g_uri_unref(parsed);
  std::string key = path && *path ? path : "/";
  g_free(path);
  finish(request, shell::assets::serve(shell::assets::embedded(), key));
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  std::string scheme{config::app_scheme};
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), app_request_cb, nullptr, nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zelvo::platform
