#include "window_shell/gtk/default_handler.h"

#include <gio/gio.h>

namespace kelvorin::shell::gtk {

std::expected<void, Error> launch_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  Error failure(error != nullptr ? error->message : "the default handler could not be started");
  g_clear_error(&error);
  return std::unexpected(std::move(failure));
}

}  // namespace kelvorin::shell::gtk
