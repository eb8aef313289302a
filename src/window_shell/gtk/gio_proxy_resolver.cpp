#include "window_shell/gtk/gio_proxy_resolver.h"

#include <gio/gio.h>

namespace kelvorin::shell::gtk {

std::expected<std::vector<std::string>, Error> lookup_system_proxies(const std::string& url) {
  // The default resolver is a process-wide singleton owned by GIO: not to be unreferenced.
  GProxyResolver* resolver = g_proxy_resolver_get_default();
  GError* error = nullptr;
  gchar** found = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
  if (found == nullptr) {
    Error failure(error != nullptr ? error->message : "proxy lookup failed");
    g_clear_error(&error);
    return std::unexpected(std::move(failure));
  }
  std::vector<std::string> ways;
  for (gchar** way = found; *way != nullptr; ++way) ways.emplace_back(*way);
  g_strfreev(found);
  return ways;
}

}  // namespace kelvorin::shell::gtk
