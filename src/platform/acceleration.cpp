// The web views' hardware-acceleration policy.
//
// Never composited: measured on WebKitGTK 2.50 (bench/shell/window), a composited view showed
// only the menu bar for seconds at start and drew the decoration's animation through GL,
// software GL where no graphics card is there; the page (text, typeset mathematics, no
// canvas, video or 3-D) paints at once without it. ZELVO_ACCELERATION=always (or on-demand)
// brings compositing back, for a measurement or a machine where it is wanted.
//
// A view that is never composited needs no GL from GDK either, yet GDK opens GLX when the display
// opens (here and again in the web process) and WebKit an EGL display for its DMA-BUF renderer
// when the context is made: each loads the graphics driver (on a machine without one, software
// GL with LLVM), ~0.1 s before the first request. Both are turned off then, for this process and
// the web processes it starts, unless the user's environment says otherwise.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gtk_app.hpp"

namespace zelvo::platform {

WebKitHardwareAccelerationPolicy acceleration_policy() {
  const char* given = std::getenv("ZELVO_ACCELERATION");
  std::string_view value = given ? given : "";
  if (value == "always") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  if (value == "on-demand") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

std::vector<std::string> skip_gl_setup() {
  std::vector<std::string> set;
  if (acceleration_policy() != WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER) return set;
  for (const char* name : {"GDK_GL", "WEBKIT_DISABLE_DMABUF_RENDERER"}) {
    if (g_getenv(name)) continue;
    g_setenv(name, std::string_view{name} == "GDK_GL" ? "disable" : "1", FALSE);
    set.emplace_back(name);
  }
  return set;
}

}  // namespace zelvo::platform
