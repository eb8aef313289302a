/*
 * Forwards the proxy question to the runtime of the application behind `app` and returns its
 * answer unchanged.
 */
#include "window_shell/system/proxy_lookup.h"

#include "window_shell/detail/app_core.h"

namespace kelvorin::shell {

std::expected<std::vector<std::string>, Error> lookup_proxies(const AppHandle& app,
                                                              const std::string& url) {
  return detail::core_of(app).runtime().lookup_proxies(url);
}

}  // namespace kelvorin::shell
