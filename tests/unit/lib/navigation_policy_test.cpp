/*
 * Table tests for the navigation policy's pure functions: host-family membership, which URLs a web
 * view may load, which refused URLs go to the default opener, and which pages may use camera and
 * microphone. The handler tests that follow run through a started ShellFixture. The functions take
 * a parsed url::Url and the expected app host as a string, so each row states a URL, a host and
 * the result. The local parsed helper throws on text that does not parse, so a bad row fails
 * loudly instead of testing nothing.
 */
#include "lib/main_window/navigation_policy.h"

#include <gtest/gtest.h>

#include "lib/main_window/navigation_handlers.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;

// Throws invalid_argument carrying the text, so a row with an unparseable URL fails with that URL
// named rather than dereferencing an empty result.
url::Url parsed(std::string_view text) {
  auto url = url::Url::parse(text);
  if (!url) throw std::invalid_argument(std::string(text));
  return *url;
}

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
    // The message names both URL and host because some URLs appear under more than one expected
    // host with different results.
    EXPECT_EQ(is_navigation_allowed_in_webview(parsed(c.url), c.app_host), c.allowed)
        << c.url << " against " << c.app_host;
  }
}

TEST(BlockedNavigation, WhatGoesToTheDefaultHandler) {
  struct Case {
    std::string_view url;
    bool opened;
  } cases[] = {
      {"https://evil.test/page?q#f", true},
      {"http://other.test:81/", true},
      {"mailto:someone@app.test", true},
      {"MAILTO:someone@app.test", true},
      {"tel:+4912345", true},
      {"https://app.test/", false},
      {"https://sub.app.test/", false},
      {"https://kelvorin-shell.localhost/", true},
      {"http://kelvorin-shell.localhost:8123/x", true},
      {"http://a.b.kelvorin-shell.localhost:8123/", true},
      {"ftp://evil.test/", false},
      {"file:///etc/passwd", false},
      {"data:text/html,x", false},
      {"kelvorin://auth/callback?code=1", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(goes_to_default_handler(parsed(c.url), "app.test"), c.opened) << c.url;
  }
}

TEST(UserMedia, OnlyTheHostFamilyOverTheWeb) {
  // User media needs http or https and a host in the family, on any port; the built-in scheme is
  // refused although it may load.
  EXPECT_TRUE(is_user_media_allowed(parsed("https://app.test"), "app.test"));
  EXPECT_TRUE(is_user_media_allowed(parsed("https://meet.app.test:8443"), "app.test"));
  EXPECT_FALSE(is_user_media_allowed(parsed("https://evil.test"), "app.test"));
  EXPECT_FALSE(is_user_media_allowed(parsed("kelvorin-shell://localhost"), "app.test"));
  EXPECT_FALSE(is_user_media_allowed(parsed("file:///x"), "app.test"));
}

// The window's own window.open, as the shell reports it.
const shell::NewWindowFeatures OWN{.size = {}, .position = {}, .clicked = false, .main_frame = true};

TEST(NewWindowHandler, AllowedTargetsLoadInMainAndNoWindowEverOpens) {
  ShellFixture f;
  f.start();
  using Kind = shell::NewWindowAnswer::Kind;
  // Each answer is Deny: the first two targets become navigations inside main, the foreign web URL
  // goes to the opener, and ftp produces nothing at all.
  EXPECT_EQ(f.app.new_window_requested("main", "http://localhost:9/next", OWN).kind, Kind::Deny);
  EXPECT_EQ(f.app.new_window_requested("main", "about:blank", OWN).kind, Kind::Deny);
  EXPECT_EQ(f.app.new_window_requested("main", "https://evil.test/", OWN).kind, Kind::Deny);
  EXPECT_EQ(f.app.new_window_requested("main", "ftp://evil.test/", OWN).kind, Kind::Deny);
  EXPECT_EQ(f.operations(),
            (Operations{navigate_op("http://localhost:9/next"), navigate_op("about:blank")}));
  EXPECT_EQ(f.log(), (std::vector<std::string>{"navigate_window: ok -> http://localhost:9/next",
                                               "navigate_window: ok -> about:blank"}));
  EXPECT_EQ(f.opened_urls(), (std::vector<std::string>{"https://evil.test/"}));
}

TEST(NewWindowHandler, WithoutWindowMainNothingHappens) {
  ShellFixture f;
  f.start();
  const auto* settings = f.app.window_settings("main");
  // Copying the handler before closing main lets the test call it once the window is gone; it
  // still answers Deny and records nothing.
  const auto handler = settings->on_new_window;
  f.app.close_window("main");
  EXPECT_EQ(handler(parsed("http://localhost:9/next"), OWN).kind,
            shell::NewWindowAnswer::Kind::Deny);
  EXPECT_TRUE(f.operations().empty());
  EXPECT_TRUE(f.log().empty());
}

// A frame's request (or one the shell cannot place) acts only for the user's click: an
// unspent press behind the engine's gesture flag. Then it is handled as the window's own.
TEST(NewWindowHandler, AFramesRequestWithoutAClickMovesNothingAndHandsNothingOver) {
  using Kind = shell::NewWindowAnswer::Kind;
  struct Case {
    const char* name;
    const char* url;
    bool press;    // the user pressed a button or key just before
    bool clicked;  // the engine's gesture flag
    Operations moved;
    std::vector<std::string> opened;
  };
  const std::vector<Case> cases = {
      {"a foreign address without a click", "https://elsewhere.test/a", false, false, {}, {}},
      {"an admitted address without a click", "http://localhost:9/redir", false, false, {}, {}},
      {"the gesture flag without a press", "https://elsewhere.test/a", false, true, {}, {}},
      {"a press without the gesture flag", "http://localhost:9/next", true, false, {}, {}},
      {"a clicked foreign link", "https://elsewhere.test/c", true, true, {},
       {"https://elsewhere.test/c"}},
      {"a clicked admitted link", "http://localhost:9/next", true, true,
       {navigate_op("http://localhost:9/next")}, {}},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.start();
    const auto& handler = f.app.window_settings("main")->on_new_window;
    if (c.press) f.app.user_input("main");
    // A frame's loop asks five times; one press stands behind the first at most.
    for (int i = 0; i < 5; ++i) {
      // main_frame stays at its default here, unlike OWN, which sets it true, so every call is a
      // frame's request and only clicked varies.
      EXPECT_EQ(handler(parsed(c.url), {.size = {}, .position = {}, .clicked = c.clicked}).kind,
                Kind::Deny);
    }
    EXPECT_EQ(f.operations(), c.moved) << c.name;
    EXPECT_EQ(f.opened_urls(), c.opened) << c.name;
    // The drop message names the first refused URL and appears once even though five requests were
    // refused.
    if (c.moved.empty() && c.opened.empty()) {
      EXPECT_EQ(f.log(), std::vector<std::string>{
                             "redirect_new_window: a frame asked for a window without a click, "
                             "dropping " +
                             std::string(c.url) + " and those that follow it"})
          << c.name;
    }
  }
}

TEST(NavigationHandler, RefusedLinksAreCancelledAndTheWindowKeepsItsPage) {
  ShellFixture f;
  f.start();
  // The built-in page returns true; the next three are refused despite the click, and only the web
  // and mailto ones reach the opener.
  EXPECT_TRUE(f.app.navigation_requested("main", "kelvorin-shell://localhost/offline.html"));
  EXPECT_FALSE(f.app.navigation_requested("main", "https://evil.test/", {.clicked = true}));
  EXPECT_FALSE(f.app.navigation_requested("main", "mailto:a@b.test", {.clicked = true}));
  EXPECT_FALSE(f.app.navigation_requested("main", "kelvorin://auth/callback", {.clicked = true}));
  EXPECT_TRUE(f.operations().empty());
  EXPECT_TRUE(f.log().empty());
  // Web, mail and telephone links go to the desktop's handler; other schemes go nowhere.
  EXPECT_EQ(f.opened_urls(), (std::vector<std::string>{"https://evil.test/", "mailto:a@b.test"}));
}

}  // namespace
}  // namespace kelvorin
