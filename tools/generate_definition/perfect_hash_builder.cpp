/*
 * Searches seeds from 0 upward for a hash-and-displace layout, so the same keys always give the
 * same layout. For each seed, try_seed hashes every key and groups the keys into buckets by the
 * hash's upper 32 bits. It then gives each bucket, largest first, the smallest pilot under which
 * all its keys reach free, distinct slots.
 */
#include "perfect_hash_builder.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

#include "definition/perfect_hash.h"

namespace kelvorin::definition::generator {
namespace {

constexpr std::uint64_t MAX_SEEDS = 1000;
constexpr std::uint32_t MAX_PILOT = 1u << 20;

// Places every bucket, largest first (the classic hash-and-displace order), or fails.
std::optional<PerfectHashLayout> try_seed(std::uint64_t seed, std::span<const std::string> keys) {
  const std::size_t n = keys.size();
  PerfectHashLayout layout;
  layout.seed = seed;
  // About two keys per bucket: 5 keys give 3 buckets, and 1 key gives 1.
  layout.pilots.assign(std::max<std::size_t>(1, (n + 1) / 2), 0);
  layout.slot_of_key.assign(n, 0);

  std::vector<std::uint64_t> hashes(n);
  std::vector<std::vector<std::size_t>> buckets(layout.pilots.size());
  for (std::size_t i = 0; i < n; ++i) {
    hashes[i] = perfect_hash_key(seed, keys[i]);
    buckets[(hashes[i] >> 32) % buckets.size()].push_back(i);
  }
  std::vector<std::size_t> order(buckets.size());
  std::iota(order.begin(), order.end(), 0);
  // Stable, so equal-sized buckets keep their index order and the layout stays deterministic.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return buckets[a].size() > buckets[b].size();
  });

  std::vector<bool> taken(n, false);
  for (const std::size_t b : order) {
    // Buckets are sorted by size, so the first empty bucket means every remaining one is empty.
    if (buckets[b].empty()) break;
    bool placed = false;
    for (std::uint32_t pilot = 0; pilot < MAX_PILOT && !placed; ++pilot) {
      // Set before the slots are computed, because perfect_hash_slot is given layout.pilots, which
      // holds this bucket's pilot.
      layout.pilots[b] = pilot;
      std::vector<std::size_t> slots;
      for (const std::size_t i : buckets[b]) {
        const std::size_t slot = perfect_hash_slot(hashes[i], layout.pilots, n);
        if (taken[slot] || std::ranges::find(slots, slot) != slots.end()) break;
        slots.push_back(slot);
      }
      if (slots.size() != buckets[b].size()) continue;
      for (std::size_t k = 0; k < slots.size(); ++k) {
        taken[slots[k]] = true;
        layout.slot_of_key[buckets[b][k]] = slots[k];
      }
      placed = true;
    }
    if (!placed) return std::nullopt;
  }
  return layout;
}

}  // namespace

std::expected<PerfectHashLayout, std::string> build_perfect_hash(
    std::span<const std::string> keys) {
  if (keys.empty()) return PerfectHashLayout{};
  // Equal keys hash alike under every seed and pilot, so they could never get distinct slots; they
  // are rejected before any search.
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
    return std::unexpected("duplicate key in perfect hash input");
  }
  for (std::uint64_t seed = 0; seed < MAX_SEEDS; ++seed) {
    if (auto layout = try_seed(seed, keys)) return std::move(*layout);
  }
  return std::unexpected("no perfect hash found for the keys");
}

}  // namespace kelvorin::definition::generator
