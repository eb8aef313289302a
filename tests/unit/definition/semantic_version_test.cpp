/*
 * Tests parse_semantic_version: well-formed text becomes major, minor and patch numbers plus
 * pre-release and build strings, and malformed text yields an error.
 */
#include "definition/semantic_version.h"

#include <gtest/gtest.h>

namespace kelvorin::definition {
namespace {

TEST(SemanticVersion, ReadsWellFormedVersions) {
  struct Case {
    std::string_view text;
    shell::SemanticVersion expected;
  };
  // Fields are major, minor, patch, pre-release and build; text after '+' is build data, and the
  // first '-' before it starts the pre-release.
  const Case cases[] = {
      {"1.1.3", {1, 1, 3, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0-0.3.7", {1, 0, 0, "0.3.7", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+001", {1, 0, 0, "", "001"}},
      {"1.0.0-rc.1+build.1-a", {1, 0, 0, "rc.1", "build.1-a"}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    const auto version = parse_semantic_version(c.text);
    ASSERT_TRUE(version) << c.text << ": " << version.error();
    EXPECT_EQ(*version, c.expected) << c.text;
  }
}

TEST(SemanticVersion, RefusesMalformedVersions) {
  // Refused: the wrong number of parts, leading zeros in numbers or numeric pre-release
  // identifiers, an empty pre-release, build or identifier, a second '+', an underscore,
  // surrounding spaces, a v prefix, a sign, overflow, a non-digit, and a NUL kept by an explicit
  // length of 6.
  for (const std::string_view text :
       std::vector<std::string_view>{"",
                                     "1",
                                     "1.2",
                                     "1.2.3.4",
                                     "01.2.3",
                                     "1.02.3",
                                     "1.2.03",
                                     "1.2.3-",
                                     "1.2.3+",
                                     "1.2.3-01",
                                     "1.2.3-a..b",
                                     "1.2.3+a+b",
                                     "1.2.3-a_b",
                                     " 1.2.3",
                                     "1.2.3 ",
                                     "v1.2.3",
                                     "1.-2.3",
                                     "1..3",
                                     "18446744073709551616.0.0",
                                     "1.2.x",
                                     std::string_view("1.2.3\0", 6)}) {
    EXPECT_FALSE(parse_semantic_version(text)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace kelvorin::definition
