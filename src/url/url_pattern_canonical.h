#pragma once

// Canonicalisation of the literal text in a URL pattern component, so that it reads the way
// the URL parser writes the same component of a parsed URL:
// https://urlpattern.spec.whatwg.org/#canonicalize-and-process
//
// Each function takes one run of literal text (escapes already resolved) and returns its
// canonical form, or an Invalid error where the standard would throw a TypeError. ASCII tab
// and newline are dropped first, as the URL parser drops them.

#include <expected>
#include <string>
#include <string_view>

#include "url/url_pattern_error.h"

namespace kelvorin::url::pattern_detail {

using Canonical = std::expected<std::string, PatternError>;

// A scheme: an ASCII letter, then letters, digits, "+", "-" or "."; lower-cased.
Canonical canonicalize_protocol(std::string_view text);
// A user name or a password: the userinfo percent-encode set applied.
Canonical canonicalize_userinfo(std::string_view text);

// The whole hostname of a pattern without wildcards, run through the URL host parser as the
// host of a special URL (IDNA, IPv4 forms, lower case).
Canonical canonicalize_hostname(std::string_view text);
// Literal text beside a wildcard in a hostname. AD-HOC: the standard runs every piece
// through the host parser, which reads "10." as the IPv4 address 0.0.0.10 and so would make
// "10.*" match nothing useful. Here a piece is only lower-cased (the URL parser's hosts are
// lower case) and checked for code points no host can hold. A non-ASCII piece is refused
// as unsupported, since its IDNA form depends on the labels around the wildcard.
Canonical canonicalize_hostname_piece(std::string_view text);
// A hostname pattern in brackets: hex digits, ":", "[" and "]", lower-cased, as the
// standard's IPv6 rule does (it does not compress the address).
Canonical canonicalize_ipv6_hostname(std::string_view text);

// Decimal digits without leading zeros, at most 65535. A default port is dropped by the
// caller, which knows the scheme.
Canonical canonicalize_port(std::string_view text);

// A path of a special URL: "." and ".." segments resolved, "\" read as "/", the path
// percent-encode set applied.
Canonical canonicalize_pathname(std::string_view text);
// An opaque path: only the C0 control percent-encode set applied.
Canonical canonicalize_opaque_pathname(std::string_view text);
// A query; `special` picks the special-query percent-encode set, which adds "'".
Canonical canonicalize_search(std::string_view text, bool special);
Canonical canonicalize_hash(std::string_view text);

}  // namespace kelvorin::url::pattern_detail
