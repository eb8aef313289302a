#pragma once

// Reading an event payload as a list of absolute URLs.

#include <expected>
#include <string_view>
#include <vector>

#include "url/url.h"
#include "window_shell/error.h"

namespace kelvorin::shell {

// Reads `payload` as one JSON text (RFC 8259) whose value is an array of strings, each an
// absolute URL (parsed without a base). JSON white space may stand around the array;
// anything else there fails, and so does the first element that is no string or no URL:
// the payload is taken whole or not at all. Any thread.
std::expected<std::vector<url::Url>, Error> read_url_list(std::string_view payload);

}  // namespace kelvorin::shell
