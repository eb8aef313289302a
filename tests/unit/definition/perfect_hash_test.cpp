/*
 * Tests build_perfect_hash together with PerfectHashTable. For key sets of 1 to 1000 paths, the
 * layout gives each key its own slot, every key finds its entry, and near-miss keys find nothing.
 * Duplicate keys are refused, and an empty key set still builds.
 */
#include "definition/perfect_hash.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "perfect_hash_builder.h"

namespace kelvorin::definition::generator {
namespace {

// Minimal slot type whose stored key the table compares against the lookup key.
struct Entry {
  std::string_view key;
};

TEST(PerfectHash, PlacesEveryKeySetOnDistinctSlotsAndFindsOnlyItsKeys) {
  for (const std::size_t count : {1u, 2u, 7u, 64u, 1000u}) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < count; ++i) keys.push_back("/page-" + std::to_string(i) + ".html");

    const auto layout = build_perfect_hash(keys);
    ASSERT_TRUE(layout) << layout.error();
    // The set of slots has count members only if no two keys share a slot.
    ASSERT_EQ(std::set<std::size_t>(layout->slot_of_key.begin(), layout->slot_of_key.end()).size(),
              count);

    // There are exactly as many slots as keys, so every slot is filled and each absent key lands
    // on an occupied one.
    std::vector<Entry> slots(count);
    for (std::size_t i = 0; i < count; ++i) slots[layout->slot_of_key[i]] = {keys[i]};
    const PerfectHashTable<Entry> table{layout->seed, layout->pilots, slots};
    for (const auto& key : keys) {
      const Entry* found = table.find(key);
      ASSERT_NE(found, nullptr) << key;
      EXPECT_EQ(found->key, key);
    }
    // Every absent key lands on some occupied slot and still finds nothing.
    for (const std::string& absent :
         std::vector<std::string>{"", "/", "/page-0.htm", "page-0.html", "/PAGE-0.HTML",
                                  "/page-0.html/", std::string("/page-0.html\0", 13)}) {
      // The last absent key is 13 bytes long, so its trailing NUL is kept.
      EXPECT_EQ(table.find(absent), nullptr) << absent;
    }
  }
}

TEST(PerfectHash, RefusesDuplicateKeysAndAcceptsNone) {
  EXPECT_FALSE(build_perfect_hash(std::vector<std::string>{"/a", "/b", "/a"}));
  const auto empty = build_perfect_hash({});
  ASSERT_TRUE(empty);
  // A default-constructed table has no slots and finds nothing.
  EXPECT_EQ(PerfectHashTable<Entry>{}.find("/a"), nullptr);
}

}  // namespace
}  // namespace kelvorin::definition::generator
