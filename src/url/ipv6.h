#pragma once

// IPv6 addresses in hosts: https://url.spec.whatwg.org/#concept-ipv6

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// https://url.spec.whatwg.org/#concept-ipv6-parser: the text between "[" and "]", with
// "::" compression and an optional trailing dotted IPv4 part.
std::expected<Ipv6Address, ParseError> parse_ipv6(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv6-serializer: appends the address to `out` in
// lower-case hex without brackets, compressing the first longest run of two or more zeros.
void append_ipv6(std::string& out, const Ipv6Address& address);

}  // namespace kelvorin::url
