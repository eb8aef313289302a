#pragma once

// A property check for fuzzing: any bytes in, and a fault out only when the parser breaks
// a promise of its own. A fuzz target can call it as it is and abort on a fault.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// Parses `input` without a base and against `base` (when given). Checks what
// find_shortcut_fault checks, and for each parse that succeeds, that the components laid side
// by side make the href, and that the href parses again, without a base, to the same href and
// components. Returns a description of the first broken property, or nothing. Never fails on
// input the parser refuses.
std::optional<std::string> find_round_trip_fault(std::string_view input, const Url* base = nullptr);

// Where the parser's shortcut for common URLs takes `input`, checks that the full parser gives
// the same href and components for it, without a base and against `base` (when given): the
// shortcut must be invisible. Returns a description of the difference, or nothing.
std::optional<std::string> find_shortcut_fault(std::string_view input, const Url* base = nullptr);

}  // namespace kelvorin::url
