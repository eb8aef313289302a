#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "csp_hash.h"

namespace kelvorin::definition::generator {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The published SHA-256 examples (FIPS 180-2 and its test vectors), their digests in base64.
TEST(CspHash, MatchesPublishedSha256Vectors) {
  struct Case {
    std::string message;
    std::string_view source;
  };
  const std::vector<Case> cases = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"abc", "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"},
      // 56 bytes: the length no longer fits the first block, so padding takes a second.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "'sha256-JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE='"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnop"
       "qrlmnopqrsmnopqrstnopqrstu",
       "'sha256-z1sWp3ivg4ADbOWeewSSNwskmxHo8HpRr6xFA3r+6dE='"},
      {std::string(1000000, 'a'), "'sha256-zcduXJkU+5KBocfihNc+Z/GAmkiklyAOBG05zMcRLNA='"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csp_sha256_source(bytes_of(c.message)), c.source) << c.message.size() << " bytes";
  }
}

}  // namespace
}  // namespace kelvorin::definition::generator
