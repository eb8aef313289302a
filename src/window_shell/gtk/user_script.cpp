/*
 * Builds a user script from a source text and registers it with a web view's content manager,
 * choosing the named script world when one is given and the page's own world otherwise.
 */
#include "window_shell/gtk/user_script.h"

namespace kelvorin::shell::gtk {

void add_top_frame_script(WebKitUserContentManager* manager, const std::string& source,
                          const char* world) {
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), frames, time, world, nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), frames, time, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The content manager takes its own reference when the script is added, so the local reference
  // is released here.
  webkit_user_script_unref(script);
}

}  // namespace kelvorin::shell::gtk
