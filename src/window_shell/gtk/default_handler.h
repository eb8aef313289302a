#pragma once

// The desktop's default handler for a URL's scheme, through GIO.

#include <expected>
#include <string>

#include "window_shell/detail/runtime.h"
#include "window_shell/error.h"

namespace kelvorin::shell::gtk {

// Hands `url` to the application registered as the default handler of its scheme. GIO's
// error ("Operation not supported" when no handler is registered) comes back as the error's
// text. The handler gets the user's umask back from `host`. Any thread.
std::expected<void, Error> launch_default_handler(const std::string& url,
                                                  detail::RuntimeHost& host);

}  // namespace kelvorin::shell::gtk
