#pragma once

// Special schemes and their default ports: https://url.spec.whatwg.org/#special-scheme

#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvorin::url {

// True for "ftp", "file", "http", "https", "ws" and "wss" (`scheme` already lower case).
bool is_special_scheme(std::string_view scheme);

// The default port of a special scheme; nothing for "file" and for every other scheme.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace kelvorin::url
