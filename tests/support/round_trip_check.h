#pragma once

// A property check for fuzzing: any bytes in, and a fault out only when the parser breaks
// a promise of its own. A fuzz target can call it as it is and abort on a fault.

#include <optional>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// Parses `input` without a base and against `base` (when given). Checks that each parse
// gives the same answer as a parse of the input after a space (which the parser trims, and
// which takes the full parser's way where the input alone may take a shortcut). For each
// parse that succeeds, checks that the components laid side by side make the href, and that
// the href parses again, without a base, to the same href and components. Returns a description of
// the first broken property, or nothing. Never fails on input the parser refuses.
std::optional<std::string> find_round_trip_fault(std::string_view input, const Url* base = nullptr);

}  // namespace kelvorin::url
