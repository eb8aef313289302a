#include "window_shell/gtk/default_handler.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "window_shell/gtk/gobject_ptr.h"

namespace kelvorin::shell::gtk {

namespace {

// Runs in the handler's process between fork and exec: this process's own umask keeps
// what it creates private, and a browser started here must not inherit that for its
// whole session.
void give_back_user_umask(gpointer host) {
  static_cast<detail::RuntimeHost*>(host)->restore_user_umask();
}

}  // namespace

std::expected<void, Error> launch_default_handler(const std::string& url,
                                                  detail::RuntimeHost& host) {
  GError* error = nullptr;
  gboolean launched = FALSE;
  GCharPtr scheme(g_uri_parse_scheme(url.c_str()));
  GObjectPtr<GAppInfo> handler;
  if (scheme != nullptr) handler = adopt(g_app_info_get_default_for_uri_scheme(scheme.get()));
  if (handler != nullptr && G_IS_DESKTOP_APP_INFO(handler.get())) {
    // What g_app_info_launch_default_for_uri does for such a handler, with a child setup.
    GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
    launched = g_desktop_app_info_launch_uris_as_manager(
        G_DESKTOP_APP_INFO(handler.get()), &uris, nullptr, G_SPAWN_SEARCH_PATH,
        give_back_user_umask, &host, nullptr, nullptr, &error);
  } else {
    launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error);
  }
  if (launched) return {};
  Error failure(error != nullptr ? error->message : "the default handler could not be started");
  g_clear_error(&error);
  return std::unexpected(std::move(failure));
}

}  // namespace kelvorin::shell::gtk
