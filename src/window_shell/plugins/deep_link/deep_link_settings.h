#pragma once

// The deep-link plug-in's part of the application definition.

#include <expected>
#include <string>
#include <vector>

#include "window_shell/app_definition.h"
#include "window_shell/error.h"

namespace kelvorin::shell {

// The custom URL schemes that the plug-in handles on desktop systems, in lower case: the
// section "deep-link" of the plug-in settings, member "desktop", member "schemes". No
// section, or a section without "desktop", means no schemes; a "desktop" member of another
// shape, or a scheme that is not a text naming a URL scheme, is an error, because the
// settings are fixed when the program is built. Any thread.
std::expected<std::vector<std::string>, Error> deep_link_schemes(const AppConfig& config);

}  // namespace kelvorin::shell
