// What the program and its web process module agree on. A module of another version (an update
// replaces the program alone) gives the page nothing, and the page fetches its files.
#pragma once

namespace zelvo::platform::page_files {

// The initialization data: "(ss)", the app's page address prefix and this version.
inline constexpr const char* version = "zelvo-file 1";
// A request: "zelvo-file" with the path ("s"); the reply "zelvo-file" with the size ("t") and
// the memory file, or "zelvo-file-error" with a reason ("s").
inline constexpr const char* request = "zelvo-file";
inline constexpr const char* refusal = "zelvo-file-error";

}  // namespace zelvo::platform::page_files
