#pragma once

// The clean-up the basic URL parser does before its state machine runs:
// https://url.spec.whatwg.org/#concept-basic-url-parser steps 1 to 3, after the input has
// been decoded as UTF-8.

#include <string>
#include <string_view>

namespace kelvorin::url {

// Returns `input` with invalid UTF-8 replaced by U+FFFD, leading and trailing C0 controls
// and spaces removed, and every tab, line feed and carriage return removed. The result
// views `input` when that needs no copy, else `storage`, which it then overwrites.
std::string_view clean_input(std::string_view input, std::string& storage);

}  // namespace kelvorin::url
