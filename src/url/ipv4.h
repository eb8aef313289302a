#pragma once

// IPv4 addresses in hosts: https://url.spec.whatwg.org/#concept-ipv4

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url/url.h"

namespace kelvorin::url {

// https://url.spec.whatwg.org/#ends-in-a-number-checker: true when the last label of an
// ASCII domain (ignoring one trailing dot) is a number, so the host must be read as IPv4.
bool ends_in_a_number(std::string_view domain);

// https://url.spec.whatwg.org/#concept-ipv4-parser: one to four dot-separated numbers in
// decimal, octal ("0" prefix) or hexadecimal ("0x" prefix); the last one fills the rest.
std::expected<std::uint32_t, ParseError> parse_ipv4(std::string_view input);

// https://url.spec.whatwg.org/#concept-ipv4-serializer: appends dotted decimal to `out`.
void append_ipv4(std::string& out, std::uint32_t address);

}  // namespace kelvorin::url
