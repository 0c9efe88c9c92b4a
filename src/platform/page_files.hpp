// Runtime files handed to the page whole. WebKit passes a custom scheme's response to the page
// 8 KB at a time, each piece through the page's busy main thread; the engine's worker needs
// tens of MB at start. A module of ours in the web process (web-process/ beside the program)
// gives the app's page zelvoFile(path, done) and asks here; each file is decoded on a worker
// thread into a memory file whose descriptor goes back, and the page maps it as an ArrayBuffer.
// Without the module the page fetches the files as before.
#pragma once

#include <webkit2/webkit2.h>

namespace zelvo::platform {

void enable_page_files(WebKitWebContext* context);

}  // namespace zelvo::platform
