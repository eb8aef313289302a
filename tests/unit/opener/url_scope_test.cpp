// The opener's URL scope: which URLs, with which application, it may open.

#include "window_shell/plugins/opener/url_scope.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

using nlohmann::json;

// The scope that the access table gives the opener.
const json DEFAULT_URLS = {
    {"allow",
     {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}}},
    {"deny", json::array()}};

// One row of the table: the URL, the application the call names if any, and the expected verdict.
struct Case {
  std::string url;
  std::optional<std::string> app;
  bool allowed;
  // Lets gtest name a failing row by its URL and application.
  friend void PrintTo(const Case& c, std::ostream* out) {
    *out << c.url << (c.app ? " with " + *c.app : "");
  }
};

class DefaultUrls : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultUrls, Table) {
  const auto& c = GetParam();
  EXPECT_EQ(url_scope_allows(DEFAULT_URLS, c.url, c.app), c.allowed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DefaultUrls,
    ::testing::Values(Case{"mailto:someone@example.com", {}, true}, Case{"tel:+4930123", {}, true},
                      Case{"http://example.com/a?b#c", {}, true},
                      Case{"https://x.example/", {}, true}, Case{"mailto:", {}, true},
                      Case{"https://", {}, true}, Case{"https://x.example/", "firefox", false},
                      Case{"https://x.example/", "", false}, Case{"file:///etc/passwd", {}, false},
                      Case{"ftp://example.com/", {}, false}, Case{"javascript:alert(1)", {}, false},
                      Case{"kelvorin://auth/callback", {}, false},
                      Case{"HTTPS://x.example/", {}, false}, Case{" https://x.example/", {}, false},
                      Case{"sms:123", {}, false}, Case{"", {}, false}));

// The URL matches both patterns; the deny entry decides, so it is refused.
TEST(UrlScope, ADenyEntryWinsOverAnAllowEntry) {
  const json scope = {{"allow", {{{"url", "https://*"}}}},
                      {"deny", {{{"url", "https://*.bad.example/*"}}}}};
  EXPECT_TRUE(url_scope_allows(scope, "https://good.example/", std::nullopt));
  EXPECT_FALSE(url_scope_allows(scope, "https://www.bad.example/x", std::nullopt));
}

// The application must be named and equal byte for byte: a missing or differently cased name
// fails.
TEST(UrlScope, AnEntryThatNamesAnApplicationMatchesOnlyThatApplication) {
  const json scope = {{"allow", {{{"url", "https://*"}, {"app", "browser"}}}}};
  EXPECT_TRUE(url_scope_allows(scope, "https://a/", "browser"));
  EXPECT_FALSE(url_scope_allows(scope, "https://a/", std::nullopt));
  EXPECT_FALSE(url_scope_allows(scope, "https://a/", "Browser"));
}

// Each shape here returns false without throwing: a scope that is not an object, an allow that is
// not an array of objects, a url that is not a string, a non-string app, or no url key.
TEST(UrlScope, ValuesOfAnotherShapeMatchNothing) {
  for (const json& scope : {json(), json::array(), json("https://*"), json{{"allow", "https://*"}},
                            json{{"allow", {"https://*"}}}, json{{"allow", {{{"url", 5}}}}},
                            json{{"allow", {{{"url", "https://*"}, {"app", 5}}}}},
                            json{{"allow", {{{"href", "https://*"}}}}}}) {
    EXPECT_FALSE(url_scope_allows(scope, "https://a/", std::nullopt)) << scope;
  }
}

// Without "*" the whole text must be equal; a longer URL with the same start fails.
TEST(UrlScope, ALiteralPatternMatchesOnlyItself) {
  const json scope = {{"allow", {{{"url", "https://a.example/exact"}}}}};
  EXPECT_TRUE(url_scope_allows(scope, "https://a.example/exact", std::nullopt));
  EXPECT_FALSE(url_scope_allows(scope, "https://a.example/exact2", std::nullopt));
}

}  // namespace
}  // namespace kelvorin::shell
