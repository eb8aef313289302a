#pragma once

// The URL Pattern standard's constructor string parser:
// https://urlpattern.spec.whatwg.org/#constructor-string-parsing
//
// Splits a constructor string such as "https://*.example.com:*" into the pattern strings
// of its components. Components the text does not reach are absent; the caller decides
// what absent means.

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/url_pattern_component.h"
#include "url/url_pattern_error.h"

namespace kelvorin::url::pattern_detail {

using ComponentStrings = std::array<std::optional<std::string>, URL_PATTERN_COMPONENT_COUNT>;

// Fails only where the standard's parser throws: an invalid protocol pattern (which it
// compiles to decide whether the scheme is special), or unsupported syntax found there.
std::expected<ComponentStrings, PatternError> parse_constructor_string(std::string_view input);

// Whether the compiled protocol matches one of the special schemes ("ftp", "file", "http",
// "https", "ws", "wss").
// https://urlpattern.spec.whatwg.org/#protocol-component-matches-a-special-scheme
bool matches_a_special_scheme(const CompiledComponent& protocol);

}  // namespace kelvorin::url::pattern_detail
