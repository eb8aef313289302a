#pragma once

// The content-security-policy hash source of a script
// (https://w3c.github.io/webappsec-csp/#grammardef-hash-source): "'sha256-", the base64
// of the script's SHA-256 digest, and "'". GLib computes both.

#include <cstdint>
#include <span>
#include <string>

namespace kelvorin::definition::generator {

std::string csp_sha256_source(std::span<const std::uint8_t> script);

}  // namespace kelvorin::definition::generator
