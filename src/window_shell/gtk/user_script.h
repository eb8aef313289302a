#pragma once

// Scripts that a web view's content manager puts into every page it loads. UI thread.

#include <webkit2/webkit2.h>

#include <string>

namespace kelvorin::shell::gtk {

// Adds `source` for the top frame at document start, in the script world `world` or, with
// none, in the page's own world.
void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                          const char* world = nullptr);

}  // namespace kelvorin::shell::gtk
