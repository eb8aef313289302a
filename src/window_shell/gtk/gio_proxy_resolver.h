#pragma once

// The system's proxy settings through GIO's default proxy resolver, which the web view's
// network connections use as well.

#include <expected>
#include <string>
#include <vector>

#include "window_shell/error.h"

namespace kelvorin::shell::gtk {

// g_proxy_resolver_lookup of the default resolver for `url`; GIO's error text as the
// error. Blocking; any thread.
std::expected<std::vector<std::string>, Error> lookup_system_proxies(const std::string& url);

}  // namespace kelvorin::shell::gtk
