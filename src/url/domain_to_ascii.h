#pragma once

// Domain to ASCII: https://url.spec.whatwg.org/#concept-domain-to-ascii
//
// Non-ASCII domains go through ICU's UTS #46 processing with the options the standard
// names; ASCII domains are only lower-cased, as the standard's fast path allows.

#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// Appends the ASCII form of `domain` (UTF-8, already percent-decoded and well-formed) to
// `out`, with beStrict false. Fails when UTS #46 reports an error the standard does not
// ignore, when the result is empty, or when it holds a forbidden domain code point. On
// failure `out` may hold a partial result; the caller drops it.
std::expected<void, ParseError> append_domain_to_ascii(std::string& out, std::string_view domain);

// True for the forbidden domain code points:
// https://url.spec.whatwg.org/#forbidden-domain-code-point
bool is_forbidden_domain_code_point(unsigned char byte);

// True for the forbidden host code points: https://url.spec.whatwg.org/#forbidden-host-code-point
bool is_forbidden_host_code_point(unsigned char byte);

}  // namespace kelvorin::url
