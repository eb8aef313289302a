#pragma once

// Url::parse's two ways, each on its own: the shortcut of plain_special_url.h for the shape
// most URLs have, and the basic URL parser's state machine for everything. Url::parse tries
// the first and falls back to the second; everyone else calls Url::parse. These are for the
// checks that hold the shortcut to the full algorithm.

#include <expected>
#include <optional>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// https://url.spec.whatwg.org/#concept-basic-url-parser without the shortcut, under the
// same contract as Url::parse.
std::expected<Url, ParseError> parse_without_shortcut(std::string_view input,
                                                      const Url* base = nullptr);

// The URL when the shortcut takes `input`, or nothing when it leaves it to the full parser.
// The shortcut never needs a base: every input it takes starts with a scheme and "//".
std::optional<Url> parse_by_shortcut_only(std::string_view input);

}  // namespace kelvorin::url
