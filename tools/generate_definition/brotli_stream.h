#pragma once

// Compresses one built-in file into one complete brotli stream (RFC 7932) at the highest
// quality, and proves that the stream decodes back to the file before the build uses it.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::definition::generator {

// `text` picks the encoder's text mode, a hint only: any input round-trips.
std::expected<std::vector<std::uint8_t>, std::string> brotli_compress(
    std::span<const std::uint8_t> file, bool text);

}  // namespace kelvorin::definition::generator
