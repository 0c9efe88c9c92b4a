// Version differences of GTK and WebKitGTK, kept here so the rest of the layer has no #if.
#pragma once

#include <webkit2/webkit2.h>

namespace zelvo::platform::compat {

// Runs a script in the view's page, dropping its value and any error.
inline void evaluate(WebKitWebView* view, const char* script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
#else
  webkit_web_view_run_javascript(view, script, nullptr, nullptr, nullptr);
#endif
}

}  // namespace zelvo::platform::compat
