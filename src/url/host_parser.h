#pragma once

// The host parser: https://url.spec.whatwg.org/#host-parsing

#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// Parses `input` (well-formed UTF-8: the host text between the authority's "@" and its
// port or path) and appends the serialised host to `out`: a lower-case ASCII domain, a
// dotted IPv4 address, "[...]" for IPv6, or, when `is_opaque` (non-special schemes), a
// percent-encoded opaque host. Fails as the standard's host parser does; `out` may then hold a
// partial result.
std::expected<void, ParseError> append_host(std::string& out, std::string_view input,
                                            bool is_opaque);

}  // namespace kelvorin::url
