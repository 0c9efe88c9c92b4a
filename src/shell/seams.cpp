/*
 * Supplies the defaults for absent subsystems: navigation stays within the app's own pages, and
 * the assistant server only logs.
 */
#include "shell/seams.hpp"

#include "shell/log.hpp"
#include "zelvo/config.hpp"

namespace zelvo::shell {

bool app_only_navigation::decide(const std::string& window_label, const std::string& uri,
                                 kind how) {
  std::string own{config::app_origin};
  // The slash closes the host, so an address whose host merely begins with the same text does not
  // match.
  own.push_back('/');
  if (how == kind::navigate && (uri.rfind(own, 0) == 0 || uri == "about:blank")) return true;
  log("navigation refused in window " + window_label +
      " (no navigation policy in this build): " + uri);
  return false;
}

void idle_assistant_server::start(app&, bool et_mcp_on) {
  log(std::string{"no assistant server in this build: nothing listens"} +
      (et_mcp_on ? " (ET_MCP=1 has no effect)" : ""));
}

}  // namespace zelvo::shell
