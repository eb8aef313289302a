#pragma once

// The manifests of the permission catalogue, in byte order of their names: what both the
// generator's reading of definition/ and the program's catalogue must hold.

#include <string>
#include <vector>

namespace kelvorin::definition::testing {

inline const std::vector<std::string> MANIFEST_NAMES = {
    "__app-acl__", "core",      "core:app",       "core:event", "core:image",
    "core:menu",   "core:path", "core:resources", "core:tray",  "core:webview",
    "core:window", "deep-link", "opener"};

}  // namespace kelvorin::definition::testing
