// The web views' hardware-acceleration policy.
//
// Never composited: measured on WebKitGTK 2.50 (bench/shell/window), a composited view showed
// only the menu bar for seconds at start and drew the decoration's animation through GL,
// software GL where no graphics card is there; the page (text, typeset mathematics, no
// canvas, video or 3-D) paints at once without it. ZELVO_ACCELERATION=always (or on-demand)
// brings compositing back, for a measurement or a machine where it is wanted.
#include <cstdlib>
#include <string_view>

#include "platform/gtk_app.hpp"

namespace zelvo::platform {

WebKitHardwareAccelerationPolicy acceleration_policy() {
  const char* given = std::getenv("ZELVO_ACCELERATION");
  std::string_view value = given ? given : "";
  if (value == "always") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
  if (value == "on-demand") return WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND;
  return WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace zelvo::platform
