#pragma once

// Sending a window to a URL that the shell chose, with a location-script fallback when the
// window shell refuses the request. Writes exactly one log line per call and reports
// nothing. Any thread: the window's operations carry themselves to the UI thread.

#include <string>
#include <string_view>

#include "window_shell/window.h"

namespace kelvorin {

// "window.location.<method>('<text>');" with the text written by
// shell::append_to_script_literal, so any URL text stays one string.
std::string location_script(std::string_view method, std::string_view url_text);

// Parses `url_text` (no base) and asks the window's web view to load it. Log lines:
// "navigate_window: invalid url {}", "navigate_window: ok -> {}", or
// "navigate_window: navigate() failed ({}); eval fallback -> {}" followed by the script
// "window.location.assign('{}');" built from the text as passed in.
void navigate_window(const shell::Window& window, std::string_view url_text);

}  // namespace kelvorin
