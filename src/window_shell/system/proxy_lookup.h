#pragma once

// Which way a connection to a URL goes under the system's proxy settings: the answer the
// web view's own connections follow, for code that must reach a server the same way.

#include <expected>
#include <string>
#include <vector>

#include "window_shell/app_handle.h"
#include "window_shell/error.h"

namespace kelvorin::shell {

// The ways to reach `url`, in the order to try them: "direct://" or a proxy URI such as
// "http://proxy.test:3128" or "socks5://127.0.0.1:1080". Honours the settings' exceptions
// (no_proxy, ignored hosts), so a URL they exempt answers "direct://". An error when the
// settings cannot be read or the URL is no URI. Blocks for as long as the settings need
// (a proxy auto-configuration script may be fetched and run): never on the UI thread.
// Any other thread. A runtime without proxy settings answers "direct://".
std::expected<std::vector<std::string>, Error> lookup_proxies(const AppHandle& app,
                                                              const std::string& url);

}  // namespace kelvorin::shell
