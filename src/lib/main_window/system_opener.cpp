/*
 * Hands a URL to the opener plug-in found on the app. When none is registered, it returns an error
 * and opens nothing.
 */
#include "lib/main_window/system_opener.h"

#include "window_shell/plugins/opener/opener_plugin.h"

namespace kelvorin {

std::expected<void, shell::Error> open_with_default_handler(const shell::AppHandle& app,
                                                            std::string_view url) {
  if (auto* opener = app.plugin<shell::OpenerPlugin>()) return opener->open_url(url);
  return std::unexpected(shell::Error("the system opener is not registered"));
}

}  // namespace kelvorin
