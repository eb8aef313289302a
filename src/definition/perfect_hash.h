#pragma once

// The lookup half of the perfect hash that the generator builds over the keys of the
// built-in files (and of the per-page script hashes). The generator and the program both
// include this header, so a table is always read with the function that built it.
//
// Scheme: one 64-bit hash over the key picks a bucket (upper half) and, mixed with that
// bucket's pilot, a slot. The generator chooses the seed and the pilots so that the keys
// land on distinct slots of a table exactly as long as the key set. A lookup is therefore
// one pass over the key, two multiplications and one key comparison; an absent key lands
// on some slot and fails the comparison.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvorin::definition {

// A seeded 64-bit FNV-1a with a final avalanche, so that neighbouring seeds give
// unrelated hashes and both halves of the result are usable.
constexpr std::uint64_t perfect_hash_key(std::uint64_t seed, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ (seed * 0x9e3779b97f4a7c15ULL);
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

// Spreads a small pilot number over all 64 bits (the splitmix64 finaliser).
constexpr std::uint64_t perfect_hash_mix(std::uint64_t pilot) {
  std::uint64_t z = pilot + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

// The slot of a key whose hash is `hash`, in a table of `size` slots with `pilots`
// buckets. Precondition: size > 0 and !pilots.empty().
constexpr std::size_t perfect_hash_slot(std::uint64_t hash, std::span<const std::uint32_t> pilots,
                                        std::size_t size) {
  const std::size_t bucket = static_cast<std::size_t>((hash >> 32) % pilots.size());
  return static_cast<std::size_t>((hash ^ perfect_hash_mix(pilots[bucket])) % size);
}

// A generated table: `slots[i]` holds the entry whose key hashes to slot i.
template <class Entry>
struct PerfectHashTable {
  std::uint64_t seed = 0;
  std::span<const std::uint32_t> pilots;
  std::span<const Entry> slots;

  // The entry whose key has exactly the bytes of `key`, or nullptr.
  constexpr const Entry* find(std::string_view key) const {
    if (slots.empty() || pilots.empty()) return nullptr;
    const Entry& candidate =
        slots[perfect_hash_slot(perfect_hash_key(seed, key), pilots, slots.size())];
    return candidate.key == key ? &candidate : nullptr;
  }
};

}  // namespace kelvorin::definition
