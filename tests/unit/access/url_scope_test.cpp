// The opener's URL scope: which URLs, with which application, it may open.

#include "window_shell/access/url_scope.h"

#include <gtest/gtest.h>

namespace kelvorin::shell {
namespace {

using nlohmann::json;

// The scope that the access table gives the opener.
const UrlScope DEFAULT_URLS(Scope{
    {json{{"url", "mailto:*"}}, json{{"url", "tel:*"}}, json{{"url", "http://*"}},
     json{{"url", "https://*"}}},
    {}});

// One row of the table: the URL, the application asked for (none when the optional is empty), and
// whether the default scope must allow it. PrintTo makes gtest name a failing row by its URL and
// application rather than by its bytes.
struct Case {
  std::string url;
  std::optional<std::string> app;
  bool allowed;
  friend void PrintTo(const Case& c, std::ostream* out) {
    *out << c.url << (c.app ? " with " + *c.app : "");
  }
};

class DefaultUrls : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultUrls, Table) {
  const auto& c = GetParam();
  EXPECT_EQ(DEFAULT_URLS.allows(c.url, c.app), c.allowed);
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

TEST(UrlScope, ADenyEntryWinsOverAnAllowEntry) {
  const UrlScope scope(Scope{{json{{"url", "https://*"}}}, {json{{"url", "https://*.bad.example/*"}}}});
  EXPECT_TRUE(scope.allows("https://good.example/", std::nullopt));
  EXPECT_FALSE(scope.allows("https://www.bad.example/x", std::nullopt));
}

// The application name is compared exactly: "Browser" differs in case and is refused, as is a call
// that names no application.
TEST(UrlScope, AnEntryThatNamesAnApplicationMatchesOnlyThatApplication) {
  const UrlScope scope(Scope{{json{{"url", "https://*"}, {"app", "browser"}}}, {}});
  EXPECT_TRUE(scope.allows("https://a/", "browser"));
  EXPECT_FALSE(scope.allows("https://a/", std::nullopt));
  EXPECT_FALSE(scope.allows("https://a/", "Browser"));
}

TEST(UrlScope, ValuesOfAnotherShapeNeitherAllowNorDeny) {
  // Each malformed value is tried both ways. As the only allow entry it must admit nothing, and as
  // the only deny entry beside a matching allow entry it must block nothing.
  for (const json& value : {json(), json::array(), json("https://*"), json{{"url", 5}},
                            json{{"url", "https://*"}, {"app", 5}},
                            json{{"href", "https://*"}}, json{{"url", {"https://*"}}}}) {
    EXPECT_FALSE(UrlScope(Scope{{value}, {}}).allows("https://a/", std::nullopt)) << value;
    EXPECT_TRUE(UrlScope(Scope{{json{{"url", "https://*"}}}, {value}})
                    .allows("https://a/", std::nullopt))
        << value;
  }
  // A default-built scope has no entries and allows nothing.
  EXPECT_FALSE(UrlScope().allows("https://a/", std::nullopt));
}

TEST(UrlScope, ALiteralPatternMatchesOnlyItself) {
  const UrlScope scope(Scope{{json{{"url", "https://a.example/exact"}}}, {}});
  EXPECT_TRUE(scope.allows("https://a.example/exact", std::nullopt));
  EXPECT_FALSE(scope.allows("https://a.example/exact2", std::nullopt));
}

}  // namespace
}  // namespace kelvorin::shell
