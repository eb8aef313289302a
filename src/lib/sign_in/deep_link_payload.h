#pragma once

// Reading the payload of the "deep-link://new-url" event: one JSON text whose value is an
// array. JSON white space may surround it; anything else after it, or an element of the
// wrong kind, fails the whole payload. Pure: safe on any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvorin {

// The array's strings, decoded, in order; nothing when the payload does not read.
std::optional<std::vector<std::string>> read_link_texts(std::string_view payload);

}  // namespace kelvorin
