// The stdio bridge (`zelvo --mcp-bridge`): one JSON-RPC message per line of standard input is
// posted to the local endpoint with the port and key of the settings file, and each answer is
// written as one line to standard output. When nothing listens it starts the program once.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zelvo::bridge {

struct Answered {
  std::optional<std::string> body;  // none for 202
  bool not_ready{false};            // the shell answered for a page that is not there yet
};
struct Unreachable {};
struct Failure {
  std::string message;
  std::optional<int> retry_after;  // seconds, when the endpoint asked to be tried again (503)
};
using PostOutcome = std::variant<Answered, Unreachable, Failure>;

// Every wait stays below the 60 s an assistant's client gives a request, so that the bridge's
// own answer reaches it rather than the client's time-out.
struct Timings {
  std::chrono::milliseconds connect{2000};
  std::chrono::milliseconds receive{29000};
  std::chrono::milliseconds launch_wait{25000};  // for the started program, its page included
  std::chrono::milliseconds probe_pause{500};
  std::chrono::milliseconds probe_connect{300};
  std::chrono::milliseconds busy_wait{20000};  // retrying a busy endpoint, in all
  std::chrono::milliseconds retry_most{5000};  // the longest Retry-After pause taken
};

// One POST of body to 127.0.0.1:port/mcp. The key is sent only when the server end of the
// connection belongs to the same user as the bridge.
PostOutcome post_mcp(std::uint16_t port, const std::string& key, const std::string& body,
                     const Timings& t = {});

// The -32000 error line for a message (its JSON text) with an id that is not null, the id kept
// exactly as written; none otherwise.
std::optional<std::string> jsonrpc_error(std::string_view message, const std::string& text);

// A started program: `ended` tells whether it has already exited.
struct Launched {
  std::function<bool()> ended;
};
// Starts the program with ET_MCP=1; none when it cannot.
using Launcher = std::function<std::optional<Launched>()>;
std::optional<Launched> launch_program();

// The loop over the given streams; returns when the input ends or is not valid UTF-8.
void run_bridge_on(std::istream& in, std::ostream& out, const Launcher& launch,
                   const Timings& t = {});

// The bridge mode of the process: standard input and output, the real launcher.
void run_bridge();

}  // namespace zelvo::bridge
