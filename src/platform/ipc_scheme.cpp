// The command channel's transport: the page POSTs to <ipc scheme>://localhost/<command>.
// The wire format is described in shell/command_channel.hpp.
#include <libsoup/soup.h>

#include <cctype>
#include <string>

#include "platform/gtk_app.hpp"
#include "platform/scheme_response.hpp"
#include "shell/log.hpp"
#include "zelvo/config.hpp"

namespace zelvo::platform {

namespace {

// The limit is inclusive: a body of exactly 67108864 bytes passes, one byte more is refused.
constexpr gsize max_body = 64u * 1024u * 1024u;

// An answer on its way to the main loop, owned by the idle source that carries it.
struct pending_reply {
  gobject_ptr<WebKitURISchemeRequest> request;
  int status{200};
  std::string body;
};

void finish(WebKitURISchemeRequest* request, int status, std::string json) {
  // Built once, on the first answer. Errors carry these headers too; without the allowed origin
  // the page could not read why a command failed.
  static const header_list headers{
      {"Access-Control-Allow-Origin", std::string{config::app_origin}},
      {"Access-Control-Allow-Methods", "POST"},
      {"Access-Control-Allow-Headers", "Content-Type, X-File-Name"},
      {"Cache-Control", "no-store"},
  };
  finish_request(request, status, "application/json", headers, std::move(json));
}

gboolean finish_cb(gpointer data) {
  auto* reply = static_cast<pending_reply*>(data);
  finish(reply->request.get(), reply->status, std::move(reply->body));
  return G_SOURCE_REMOVE;
}

// Deleting the reply drops the request reference, after finish_cb has used it.
void free_reply_cb(gpointer data) { delete static_cast<pending_reply*>(data); }

// Header names are case-insensitive, so they are stored in lower case: Content-Type is found below
// as content-type. If a name repeats, the last value stays.
void collect_header_cb(const char* name, const char* value, gpointer data) {
  auto* headers = static_cast<std::map<std::string, std::string>*>(data);
  std::string lower;
  for (const char* c = name; *c; ++c)
    lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*c))));
  (*headers)[lower] = value ? value : "";
}

// Reads the whole request body; false when it is larger than the limit or cannot be read.
bool read_body(WebKitURISchemeRequest* request, std::string& out) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  // No stream means no body, which is valid and leaves the output empty.
  if (!stream) return true;
  bool ok = true;
  char chunk[16384];
  for (;;) {
    gsize got = 0;
    // The call returns fewer bytes than asked only at the end of the stream. A body of 40000 bytes
    // arrives as 16384, 16384 and 7232, and the short read ends the loop.
    if (!g_input_stream_read_all(stream, chunk, sizeof chunk, &got, nullptr, nullptr)) {
      ok = false;
      break;
    }
    out.append(chunk, got);
    if (out.size() > max_body) {
      ok = false;
      break;
    }
    if (got < sizeof chunk) break;
  }
  g_object_unref(stream);
  return ok;
}

void ipc_request_cb(WebKitURISchemeRequest* request, gpointer data) {
  auto& application = *static_cast<gtk_app*>(data);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  std::string verb = method ? method : "GET";
  // The browser's preflight question before a cross-origin POST; the headers added by finish are
  // the whole answer.
  if (verb == "OPTIONS") return finish(request, 204, "");
  if (verb != "POST")
    return finish(request, 405, shell::json_string("the command channel takes POST only"));

  const char* uri = webkit_uri_scheme_request_get_uri(request);
  // The path keeps its percent escapes here so that they are decoded once, by
  // g_uri_unescape_string below: a%2520b becomes a%20b, not a b.
  GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_ENCODED, nullptr) : nullptr;
  const char* host = parsed ? g_uri_get_host(parsed) : nullptr;
  if (!parsed || !host || std::string_view{host} != "localhost") {
    if (parsed) g_uri_unref(parsed);
    return finish(request, 404, shell::json_string("no such command address"));
  }
  // Copied first, because the path belongs to the parsed address freed on the next line.
  std::string path = g_uri_get_path(parsed);
  g_uri_unref(parsed);
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  char* name = g_uri_unescape_string(path.c_str(), nullptr);
  // Null means a malformed escape in the path.
  if (!name) return finish(request, 404, shell::json_string("not a command name"));

  shell::command_request command;
  command.name = name;
  g_free(name);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    soup_message_headers_foreach(headers, collect_header_cb, &command.headers);
  }
  if (auto type = command.headers.find("content-type"); type != command.headers.end())
    command.content_type = type->second;
  if (!read_body(request, command.body))
    return finish(request, 413,
                  shell::json_string("the command's body is too large or unreadable"));

  // The caller is known by its own web view, never by what the page sends.
  if (WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request)) {
    const char* page = webkit_web_view_get_uri(view);
    command.page_uri = page ? page : "";
    command.window_label = application.label_of(view);
  }

  // The handler may answer after this callback has returned, so the request needs a reference of
  // its own.
  auto held = gobject_ptr<WebKitURISchemeRequest>::ref(request);
  // The shared holder keeps the lambda copyable although gobject_ptr is move-only. The first
  // answer moves the reference out, so a handler must reply only once.
  auto shared_request = std::make_shared<gobject_ptr<WebKitURISchemeRequest>>(std::move(held));
  shell::command_reply reply{[shared_request](int status, std::string body) {
    // The reference moves to the main thread, which finishes the request and drops it there.
    auto* pending = new pending_reply{std::move(*shared_request), status, std::move(body)};
    g_idle_add_full(G_PRIORITY_DEFAULT, finish_cb, pending, free_reply_cb);
  }};
  application.commands().handle(std::move(command), std::move(reply));
}

}  // namespace

void register_ipc_scheme(WebKitWebContext* context, gtk_app& application) {
  std::string scheme{config::ipc_scheme};
  // The application is passed as a bare pointer with no destroy notify, so it must outlive the
  // requests served through this context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), ipc_request_cb, &application,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context);
  // Marked secure, the scheme is not blocked as mixed content; CORS-enabled, it accepts requests
  // from the app's different origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace zelvo::platform
