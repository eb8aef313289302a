#include "lib/main_window/navigation_policy.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;

TEST(IsKelvorinHost, HostFamily) {
  struct Case {
    std::string_view host;
    std::string_view expected;
    bool member;
  } cases[] = {
      {"app.test", "app.test", true},       {"a.app.test", "app.test", true},
      {"x.y.z.app.test", "app.test", true}, {"evilapp.test", "app.test", false},
      {"app.test.", "app.test", false},     {"app.test.evil", "app.test", false},
      {"App.test", "app.test", false},      {".app.test", "app.test", true},
      {"localhost", "app.test", false},     {"127.0.0.1", "app.test", false},
      {"[::1]", "app.test", false},         {"127.0.0.1", "localhost", true},
      {"[::1]", "localhost", true},         {"::1", "127.0.0.1", true},
      {"localhost", "[::1]", true},         {"a.localhost", "localhost", true},
      {"localhost.", "localhost", false},   {"127.0.0.2", "localhost", false},
      {"127.0.0.1", "127.0.0.2", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_kelvorin_host(c.host, c.expected), c.member) << c.host << " in " << c.expected;
  }
}

TEST(IsNavigationAllowed, Table) {
  struct Case {
    std::string_view url;
    std::string_view app_host;
    bool allowed;
  } cases[] = {
      // The built-in origin, whatever host and path.
      {"kelvorin-shell://localhost/splash.html", "app.test", true},
      {"kelvorin-shell://localhost/offline.html?x#y", "app.test", true},
      {"kelvorin-shell://other/nothing-here", "app.test", true},
      {"KELVORIN-SHELL://localhost/", "app.test", true},
      // Pages made by pages.
      {"blob:https://evil.test/0f3c", "app.test", true},
      {"about:blank", "app.test", true},
      {"about:blank?x#y", "app.test", true},
      {"about:srcdoc", "app.test", true},
      {"about:BLANK", "app.test", false},
      {"about:blank/", "app.test", false},
      {"about:config", "app.test", false},
      // The host family over http and https on any port.
      {"https://app.test/", "app.test", true},
      {"http://app.test:8443/x", "app.test", true},
      {"HTTPS://API.APP.TEST/", "app.test", true},
      {"https://evilapp.test/", "app.test", false},
      {"https://app.test.evil/", "app.test", false},
      {"https://app.test./", "app.test", false},
      {"https://localhost/", "app.test", false},
      {"https://evil.test/offline.html", "app.test", false},
      {"https://evil.test/splash.html", "app.test", false},
      // Loopback expected host.
      {"http://localhost:3000/", "localhost", true},
      {"http://127.0.0.1/", "localhost", true},
      {"http://0x7f.1/", "localhost", true},
      {"http://[0::1]/", "localhost", true},
      {"http://a.localhost/", "localhost", true},
      {"http://127.0.0.2/", "localhost", false},
      // The local asset host names no page of the shell over the web: the engine resolves
      // it to loopback, where another local service may listen on any port.
      {"http://kelvorin-shell.localhost/x", "app.test", false},
      {"http://kelvorin-shell.localhost:8123/", "app.test", false},
      {"https://a.kelvorin-shell.localhost/", "app.test", false},
      {"http://anything.kelvorin-shell.localhost:8123/", "127.0.0.2", false},
      {"http://kelvorin-shell.localhost:8123/", "127.0.0.2", false},
      {"https://xkelvorin-shell.localhost/", "app.test", false},
      // Every other scheme.
      {"mailto:a@app.test", "app.test", false},
      {"tel:+4912345", "app.test", false},
      {"data:text/html,hi", "app.test", false},
      {"file:///etc/passwd", "app.test", false},
      {"kelvorin://auth/callback", "app.test", false},
      {"ws://app.test/", "app.test", false},
      {"ftp://app.test/", "app.test", false},
      {"javascript:alert(1)", "app.test", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_navigation_allowed_in_webview(parsed(c.url), c.app_host), c.allowed)
        << c.url << " against " << c.app_host;
  }
}

TEST(UserMedia, OnlyTheHostFamilyOverTheWeb) {
  EXPECT_TRUE(is_user_media_allowed(parsed("https://app.test"), "app.test"));
  EXPECT_TRUE(is_user_media_allowed(parsed("https://meet.app.test:8443"), "app.test"));
  EXPECT_FALSE(is_user_media_allowed(parsed("https://evil.test"), "app.test"));
  EXPECT_FALSE(is_user_media_allowed(parsed("kelvorin-shell://localhost"), "app.test"));
  EXPECT_FALSE(is_user_media_allowed(parsed("file:///x"), "app.test"));
}

}  // namespace
}  // namespace kelvorin
