#pragma once

// SHA-256 (FIPS 180-4), for the page script's content-security-policy hash. Only the
// generator uses it, once per build, so it favours plainness over speed.

#include <array>
#include <cstdint>
#include <span>

namespace kelvorin::definition::generator {

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> message);

}  // namespace kelvorin::definition::generator
