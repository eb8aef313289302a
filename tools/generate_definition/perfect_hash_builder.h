#pragma once

// Builds the perfect hash that definition/perfect_hash.h reads: a seed and one pilot per
// bucket such that the given keys land on distinct slots of a table exactly as long as
// the key set.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kelvorin::definition::generator {

struct PerfectHashLayout {
  std::uint64_t seed = 0;
  std::vector<std::uint32_t> pilots;     // empty for an empty key set
  std::vector<std::size_t> slot_of_key;  // slot_of_key[i] is the slot of keys[i]
};

// Deterministic: the same keys give the same layout, so builds are reproducible.
// Fails only for duplicate keys (or, in theory, when no seed works).
std::expected<PerfectHashLayout, std::string> build_perfect_hash(std::span<const std::string> keys);

}  // namespace kelvorin::definition::generator
