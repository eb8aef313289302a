// Label patterns, and through them the literal-and-wildcard matcher that URL pattern
// components share.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "url/url_pattern_label.h"

namespace kelvorin::url {
namespace {

struct LabelCase {
  const char* pattern;
  const char* label;
  bool matches;
};

TEST(LabelPattern, MatchesLiteralTextAndWildcards) {
  const std::vector<LabelCase> cases = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", " main", false},
      {"main", "", false},
      {"", "", true},
      {"", "main", false},
      {"*", "", true},
      {"*", "main", true},
      {"**", "x", true},
      {"main-*", "main-2", true},
      {"main-*", "main-", true},
      {"main-*", "main", false},
      {"*-view", "main-view", true},
      {"*-view", "main-view2", false},
      {"a*a", "a", false},
      {"a*a", "aa", true},
      {"a*b*a", "aba", true},
      {"a*b*a", "ab", false},
      {"*ab*ab*", "abab", true},
      {"*ab*ab*", "aba", false},
      {"*ab*ab*", "xxabyyabzz", true},
      {"a*bc", "abcbc", true},
      {"a*bc", "abcb", false},
      {"ab*ba", "aba", false},
  };
  for (const LabelCase& c : cases) {
    const auto pattern = LabelPattern::parse(c.pattern);
    ASSERT_TRUE(pattern.has_value()) << c.pattern;
    EXPECT_EQ(pattern->text(), c.pattern);
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " against " << c.label;
  }
}

TEST(LabelPattern, RefusesOtherGlobSyntax) {
  for (const std::string text : {"ma?n", "[mw]ain", "main[", "{main,other}", "main\\*", "}"}) {
    const auto pattern = LabelPattern::parse(text);
    ASSERT_FALSE(pattern.has_value()) << text;
    EXPECT_EQ(pattern.error().kind, PatternError::Kind::Unsupported);
    EXPECT_NE(pattern.error().message.find(text), std::string::npos) << pattern.error().message;
  }
}

}  // namespace
}  // namespace kelvorin::url
