#pragma once

// The user's default handler for a URL's scheme, reached through the system opener
// plug-in that run() registers.

#include <expected>
#include <string_view>

#include "window_shell/app_handle.h"
#include "window_shell/error.h"

namespace kelvorin {

// Opens `url` with the default handler, naming no application. Any thread.
std::expected<void, shell::Error> open_with_default_handler(const shell::AppHandle& app,
                                                            std::string_view url);

}  // namespace kelvorin
