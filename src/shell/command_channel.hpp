// The command channel: how the page invokes a named command on the shell.
//
// Wire format (the page side is a fetch; the shell side is the ipc scheme handler in
// src/platform/ipc_scheme.cpp):
//
//   POST ipc://localhost/<command>            the command name, percent-encoded, as the whole path
//   Content-Type: application/json           body: the named arguments as one JSON object
//   -- or, for a raw byte body --
//   Content-Type: application/octet-stream   body: the bytes; extra headers such as X-File-Name
//                                            are passed on (names in lower case, values as sent;
//                                            header values are Latin-1, so the page
//                                            percent-encodes a UTF-8 file name)
//
// Reply:
//   200, Content-Type application/json, body: the command's value as JSON (null when the
//        command returns nothing): invoke resolves with it;
//   4xx or 5xx, Content-Type application/json, body: a JSON string with the error text:
//        invoke rejects with that string. 400 is a refused or failed command, 404 an unknown
//        command, 405 a method other than POST, 500 a handler that ended without a reply.
//
// Every reply carries Access-Control-Allow-Origin for the app origin; the page posts
// cross-origin (the app scheme to the ipc scheme). The query string and the fragment are ignored;
// a host other than "localhost" is refused with 404.
//
// The handler gets the URI of the web view that made the request, read by the shell from the view
// itself (never a value the page sends), and that view's window label. The reply may be sent from
// any thread, exactly once; a command_reply dropped without a reply answers 500 with
// "the command ended without a reply".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace zelvo::shell {

struct command_request {
  std::string name{};          // the command name, percent-decoded
  std::string page_uri{};      // URI of the calling web view, empty when it could not be read
  std::string window_label{};  // label of the calling window ("main", "help", "page-0", ...)
  std::string content_type{};  // the request's Content-Type, as sent
  std::map<std::string, std::string> headers{};  // every request header, names in lower case
  std::string body{};  // the raw body bytes (a JSON text for named arguments)
};

// One-shot reply channel; movable, callable from any thread.
class command_reply {
 public:
  // Delivers one reply: an HTTP status and a JSON body text.
  using sender = std::function<void(int status, std::string json_body)>;

  explicit command_reply(sender send);
  command_reply(command_reply&&) noexcept = default;
  command_reply& operator=(command_reply&&) noexcept = default;
  command_reply(const command_reply&) = delete;
  command_reply& operator=(const command_reply&) = delete;
  ~command_reply();

  // Resolves the page's invoke with a JSON value (`json_value` is JSON text, "null" for nothing).
  void resolve(std::string json_value);
  // Rejects the page's invoke with an error text (sent as a JSON string).
  void reject(const std::string& error_text, int status = 400);
  // True once resolve or reject ran (later calls do nothing).
  bool replied() const;

 private:
  struct shared;
  std::shared_ptr<shared> m_state;
};

// Receives every command. handle() runs on the main thread and must not block for long: long
// work moves to a worker thread together with the reply. It must not throw.
class command_handler {
 public:
  virtual ~command_handler() = default;
  virtual void handle(command_request request, command_reply reply) noexcept = 0;
};

// The default handler when no command library is built: refuses every command.
class refusing_command_handler final : public command_handler {
 public:
  void handle(command_request request, command_reply reply) noexcept override;
};

// JSON string literal of a text (quotes and escapes as JSON requires; invalid UTF-8 replaced).
std::string json_string(const std::string& text);

}  // namespace zelvo::shell
