#pragma once

// Base64 with the standard alphabet and padding (RFC 4648, section 4), as content-security
// policy hash sources use it.

#include <cstdint>
#include <span>
#include <string>

namespace kelvorin::definition::generator {

std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace kelvorin::definition::generator
