// The web-platform-tests vectors for URL patterns (urlpatterntestdata.json), as far as they
// concern what this layer reads: one constructor string, matched against URL strings.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "conformance_data.h"
#include "url/url.h"
#include "url/url_pattern.h"

namespace kelvorin::url {
namespace {

using nlohmann::json;

// The vectors are written for JavaScript, whose strings may hold lone surrogates; the
// URLPattern constructor takes a USVString, which turns each into U+FFFD.
json load_vectors() {
  return testing::load_wpt_json_replacing_lone_surrogates("urlpatterntestdata.json");
}

// Whether the text uses syntax that this layer refuses, judged from the text alone (not
// from the parser under test): outside "\"-escapes, a "(", ")", "{" or "}"; a ":" that
// starts a name (followed by an ASCII letter, "_", "$" or a non-ASCII byte); or a "?", "+"
// or "*" right after a "*" (a modifier on the wildcard).
bool uses_unsupported_syntax(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c == '(' || c == ')' || c == '{' || c == '}') {
      return true;
    }
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    const bool name_start = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') ||
                            next == '_' || next == '$' || static_cast<unsigned char>(next) >= 0x80;
    if (c == ':' && name_start) {
      return true;
    }
    if (c == '*' && (next == '?' || next == '+' || next == '*')) {
      return true;
    }
  }
  return false;
}

constexpr std::array<std::pair<UrlPatternComponent, const char*>, URL_PATTERN_COMPONENT_COUNT>
    COMPONENTS = {{{UrlPatternComponent::Protocol, "protocol"},
                   {UrlPatternComponent::Username, "username"},
                   {UrlPatternComponent::Password, "password"},
                   {UrlPatternComponent::Hostname, "hostname"},
                   {UrlPatternComponent::Port, "port"},
                   {UrlPatternComponent::Pathname, "pathname"},
                   {UrlPatternComponent::Search, "search"},
                   {UrlPatternComponent::Hash, "hash"}}};

// Selection rule. An entry is run when its "pattern" is exactly one JSON string: a
// constructor string without a base URL or options. Of those:
// - an entry expecting "error" must fail to parse, and fail as Invalid when its syntax is
//   supported;
// - every other entry is selected when its text uses no unsupported syntax (see
//   uses_unsupported_syntax), and, if it has inputs, its only input is one string (a URL
//   without a base). A selected entry must parse under the standard reading to the
//   expected components (absent in "expected_obj" means "*", or "" when listed in
//   "exactly_empty_components"), and the URL must match exactly when "expected_match" is
//   not null, as URLPattern.test() does for a string.
// - an entry left out for its syntax must be refused as Unsupported.
TEST(Wpt, ConstructorStringEntries) {
  const json vectors = load_vectors();
  ASSERT_TRUE(vectors.is_array());
  std::map<std::string, int> counts;
  for (const json& entry : vectors) {
    if (!entry.is_object()) {
      ++counts["comments skipped"];
      continue;
    }
    ++counts["entries"];
    const json& pattern_list = entry.at("pattern");
    if (pattern_list.size() != 1 || !pattern_list[0].is_string()) {
      ++counts["left out: not a single constructor string"];
      continue;
    }
    ++counts["run"];
    const std::string text = pattern_list[0].get<std::string>();
    const json& expected_obj = entry.at("expected_obj");
    const auto pattern = UrlPattern::parse(text, UrlPattern::Reading::Standard);
    if (expected_obj == "error" && uses_unsupported_syntax(text)) {
      ++counts["run: expected to fail, unsupported syntax"];
      EXPECT_FALSE(pattern.has_value()) << text;
      continue;
    }
    if (expected_obj == "error") {
      ++counts["run: expected to fail, supported syntax"];
      EXPECT_TRUE(!pattern && pattern.error().kind == PatternError::Kind::Invalid)
          << text << (pattern ? " was accepted" : ": " + pattern.error().message);
      continue;
    }
    if (uses_unsupported_syntax(text)) {
      ++counts["run: refused as unsupported syntax, selected out"];
      EXPECT_TRUE(!pattern && pattern.error().kind == PatternError::Kind::Unsupported)
          << text << (pattern ? " was accepted" : ": " + pattern.error().message);
      continue;
    }
    const json inputs = entry.value("inputs", json::array());
    if (inputs.size() > 1 || (inputs.size() == 1 && !inputs[0].is_string())) {
      ++counts["run: parse only, input not one URL string"];
    } else {
      ++counts["run: parse and match"];
    }
    if (!pattern) {
      ADD_FAILURE() << text << ": " << pattern.error().message;
      continue;
    }
    const json empty_components = entry.value("exactly_empty_components", json::array());
    for (const auto& [component, name] : COMPONENTS) {
      std::string expected = "*";
      if (expected_obj.contains(name)) {
        expected = expected_obj.at(name).get<std::string>();
      } else if (std::find(empty_components.begin(), empty_components.end(), name) !=
                 empty_components.end()) {
        expected = "";
      }
      EXPECT_EQ(pattern->component(component), expected) << text << " " << name;
    }
    if (inputs.size() == 1 && inputs[0].is_string()) {
      const std::string input = inputs[0].get<std::string>();
      const auto url = Url::parse(input);
      const bool expected_match = !entry.at("expected_match").is_null();
      EXPECT_EQ(url.has_value() && pattern->matches(*url), expected_match)
          << text << " against " << input;
    }
  }
  std::cout << "urlpatterntestdata.json:\n";
  for (const auto& [what, count] : counts) {
    std::cout << "  " << what << ": " << count << "\n";
    // XML attribute names (for --gtest_output=xml) hold no blanks or punctuation.
    std::string key = what;
    std::replace_if(
        key.begin(), key.end(), [](char c) { return !std::isalnum(c); }, '_');
    ::testing::Test::RecordProperty(key, count);
  }
  EXPECT_EQ(counts["entries"], 369);
}

}  // namespace
}  // namespace kelvorin::url
