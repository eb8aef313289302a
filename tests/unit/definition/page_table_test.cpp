/*
 * Tests PageTable as built by make_page_table over the generated data::pages, a perfect-hash table
 * of brotli streams keyed by paths under static/. Every file decodes to its exact bytes, iterate
 * yields each stored stream once, lookups match only exact keys, and an absent key that hashes
 * onto an occupied slot still finds nothing. HandMadeTable builds tables from chosen streams with
 * build_perfect_hash and brotli_compress, to reach broken or very large streams the real data
 * never holds. script_hashes is checked to return the one build-time page-script hash for any key.
 */
#include "definition/page_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "brotli_stream.h"
#include "page_script_hash.h"
#include "perfect_hash_builder.h"

namespace kelvorin::definition {
namespace {

namespace fs = std::filesystem;
const fs::path STATIC_DIR = fs::path(KELVORIN_SOURCE_DIR) / "static";

// Opened in binary mode so that contents compare byte for byte, with no line-ending translation.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// key -> contents of every file under static/, as the build saw them.
std::map<std::string, std::string> static_files() {
  std::map<std::string, std::string> files;
  // An empty map when static/ is absent, so the loops over it then check nothing.
  if (!fs::exists(STATIC_DIR)) return files;
  for (const auto& item : fs::recursive_directory_iterator(STATIC_DIR)) {
    if (!item.is_regular_file()) continue;
    std::string key = "/";
    // The key is "/" plus the path relative to static/ with forward slashes, so static/img/a.png
    // becomes /img/a.png.
    key += item.path().lexically_relative(STATIC_DIR).generic_string();
    files[key] = read_file(item.path());
  }
  return files;
}

// The slot that `key` hashes to in the generated page table, present or not.
std::size_t page_slot_of(std::string_view key) {
  // Recomputes the lookup step: hash the key with the table's seed, then let the pilots and the
  // slot count pick the slot.
  return perfect_hash_slot(perfect_hash_key(data::pages.seed, key), data::pages.pilots,
                           data::pages.slots.size());
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(PageTable, EveryStaticFileDecodesToItsSourceByteForByte) {
  const PageTable table = make_page_table();
  for (const auto& [key, contents] : static_files()) {
    const auto decoded = table.get(key);
    ASSERT_TRUE(decoded) << key;
    EXPECT_TRUE(*decoded == contents) << key << " differs from its source file";
  }
}

TEST(PageTable, IterateYieldsOnePairPerStaticFileWithItsStoredStream) {
  const PageTable table = make_page_table();
  std::map<std::string, std::size_t> seen;
  table.iterate([&](std::string_view key, std::span<const unsigned char> stored) {
    // emplace returns false for a key already seen, which catches a key being yielded twice.
    EXPECT_TRUE(seen.emplace(std::string(key), stored.size()).second) << key << " twice";
    EXPECT_FALSE(stored.empty()) << key;
  });
  const auto files = static_files();
  ASSERT_EQ(seen.size(), files.size());
  for (const auto& [key, contents] : files) EXPECT_TRUE(seen.contains(key)) << key;
  // An already compressed image gains only the stream's few bytes of framing.
  if (files.contains("/splash-icon.png")) {
    // Allows up to 8 bytes of framing over the source size.
    EXPECT_LE(seen["/splash-icon.png"], files.at("/splash-icon.png").size() + 8);
  }
}

TEST(PageTable, KeysMatchOnlyByExactBytes) {
  const PageTable table = make_page_table();
  for (const auto& [key, contents] : static_files()) {
    std::string upper = key;
    // Upper-casing checks that lookups do not fold case.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Variants: no leading slash, upper case, a trailing slash, a leading or trailing space, a
    // trailing NUL, and a doubled leading slash.
    for (const std::string& variant :
         std::vector<std::string>{key.substr(1), upper, key + "/", " " + key, key + " ",
                                  key + std::string(1, '\0'), "/" + key}) {
      EXPECT_FALSE(table.get(variant)) << "variant of " << key << ": \"" << variant << "\"";
    }
  }
  EXPECT_FALSE(table.get(""));
  EXPECT_FALSE(table.get("/"));
}

TEST(PageTable, AnAbsentKeyThatHashesOntoAnEntryFindsNothing) {
  if (data::pages.slots.empty()) GTEST_SKIP() << "static/ is empty";
  const PageTable table = make_page_table();
  // Every slot is taken, so each absent key collides with some entry; make sure the
  // probe also covers the slot of the start page when there is one.
  const std::size_t target =
      page_slot_of(data::pages.find("/splash.html") ? "/splash.html" : data::pages.slots[0].key);
  int collisions = 0;
  // Tries up to 10000 made-up names and stops at the third that lands on target; finding fewer
  // than three fails the count check.
  for (int i = 0; i < 10000 && collisions < 3; ++i) {
    const std::string absent = "/absent-" + std::to_string(i) + ".html";
    if (page_slot_of(absent) != target) continue;
    ++collisions;
    // The absent name differs from the key stored in that slot, so a get that trusted the slot
    // alone would return a page.
    EXPECT_NE(data::pages.slots[target].key, absent);
    EXPECT_FALSE(table.get(absent)) << absent;
  }
  EXPECT_EQ(collisions, 3);
}

TEST(PageTable, ScriptHashesAreThePageScriptsForEveryPageKey) {
  const PageTable table = make_page_table();
  // Computed by the build with Python's hashlib and base64 (page_script_hash.py).
  const std::string expected = PAGE_SCRIPT_CSP_SOURCE;
  // 53 characters: "'sha256-" (8) plus 44 base64 characters for 32 digest bytes plus the closing
  // quote (1).
  ASSERT_EQ(expected.size(), 53u);
  // Includes a missing page, an empty key and a non-path, so the hash does not depend on the key
  // being in the table.
  for (const std::string_view page : {"/offline.html", "/splash.html", "/missing.html", "", "x"}) {
    const auto hashes = table.script_hashes(page);
    ASSERT_EQ(hashes.size(), 1u) << page;
    EXPECT_EQ(hashes[0].kind, shell::ScriptHashKind::Script);
    EXPECT_EQ(hashes[0].value, expected);
  }
  // offline.html has no per-page entry, so its hash comes from the shared page-script source.
  EXPECT_EQ(data::per_page_script_hashes.find("/offline.html"), nullptr);
}

// A table made here from chosen streams, to reach the failures the real data never has.
class HandMadeTable : public ::testing::Test {
 protected:
  // Keys and streams are kept in step by index.
  void add(std::string key, std::vector<std::uint8_t> stored) {
    m_keys.push_back(std::move(key));
    m_streams.push_back(std::move(stored));
  }

  PageTable build() {
    // The layout maps each key index to its slot and supplies the seed and pilots.
    const auto layout = generator::build_perfect_hash(m_keys);
    EXPECT_TRUE(layout);
    m_layout = *layout;
    m_slots.assign(m_keys.size(), {});
    // Each key is written into the slot the layout assigned it, together with its stream.
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
      m_slots[m_layout.slot_of_key[i]] = {m_keys[i], m_streams[i]};
    }
    // Both hash tables are empty, which is why /good.html has no script hashes below.
    return PageTable({m_layout.seed, m_layout.pilots, m_slots}, {}, {});
  }

  static std::vector<std::uint8_t> compress(std::string_view text) {
    return *generator::brotli_compress(bytes_of(text), true);
  }

 private:
  std::vector<std::string> m_keys;
  std::vector<std::vector<std::uint8_t>> m_streams;
  generator::PerfectHashLayout m_layout;
  std::vector<data::PageEntry> m_slots;
};

TEST_F(HandMadeTable, AStreamThatDoesNotDecodeYieldsNothing) {
  // The 3000 repeated bytes keep the compressed stream long enough to cut in half and alter in the
  // middle.
  const std::string page = "<!doctype html><title>x</title>" + std::string(3000, 'x');
  const auto good = compress(page);
  auto truncated = good;
  // Bad streams: cut in half, one extra zero byte, empty, pure 0xff bytes, and one middle byte
  // changed.
  truncated.resize(good.size() / 2);
  auto trailing = good;
  trailing.push_back(0);
  auto flipped = good;
  // 0x5a is 01011010, so four bits of that byte flip.
  flipped[flipped.size() / 2] ^= 0x5a;
  add("/good.html", good);
  add("/truncated.html", truncated);
  add("/trailing.html", trailing);
  add("/empty.html", {});
  add("/garbage.html", {0xff, 0xff, 0xff, 0xff});
  add("/flipped.html", flipped);
  const PageTable table = build();

  EXPECT_EQ(table.get("/good.html"), page);
  for (const std::string_view key :
       {"/truncated.html", "/trailing.html", "/empty.html", "/garbage.html"}) {
    EXPECT_FALSE(table.get(key)) << key;
  }
  // A flipped bit may still decode, but never to the original page.
  EXPECT_NE(table.get("/flipped.html"), page);
  EXPECT_TRUE(table.script_hashes("/good.html").empty());
}

TEST_F(HandMadeTable, DecodesFilesManyTimesLargerThanTheirStream) {
  // 4 << 20 is 4 MiB of one repeated byte, which compresses to a far smaller stream.
  const std::string big(4 << 20, 'k');
  add("/big.bin", compress(big));
  add("/tiny.txt", compress(""));
  const PageTable table = build();
  EXPECT_EQ(table.get("/big.bin"), big);
  EXPECT_EQ(table.get("/tiny.txt"), "");
}

TEST(PageTable, AnEmptyTableFindsNothing) {
  // A table with no slots, no per-page hashes and no shared hash.
  const PageTable table({}, {}, {});
  EXPECT_FALSE(table.get("/index.html"));
  int visited = 0;
  table.iterate([&](std::string_view, std::span<const unsigned char>) { ++visited; });
  EXPECT_EQ(visited, 0);
  EXPECT_TRUE(table.script_hashes("/index.html").empty());
}

}  // namespace
}  // namespace kelvorin::definition
