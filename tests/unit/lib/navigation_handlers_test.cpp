/*
 * Tests the handlers the main window installs for refused navigations and new-window requests. It
 * checks which refused URLs go to the desktop's default opener and how window.open targets are
 * loaded in the main window instead of opening a window. It also checks how a frame's request
 * depends on an unspent user press. Each test runs on a started ShellFixture and then reads three
 * recorders: operations (navigations performed), log lines, and opened_urls (what reached the
 * default opener).
 */
#include "lib/main_window/navigation_handlers.h"

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;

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
    // Only http, https, mailto and tel, with the scheme matched case-insensitively, can go out,
    // and only for hosts outside the app.test family; kelvorin-shell.localhost over the web counts
    // as foreign, so it is handed over.
    EXPECT_EQ(goes_to_default_handler(parsed(c.url), "app.test"), c.opened) << c.url;
  }
}

// The window's own window.open, as the shell reports it.
const shell::NewWindowFeatures OWN{.clicked = false, .main_frame = true};

TEST(NewWindowHandler, AllowedTargetsLoadInMainAndNoWindowEverOpens) {
  ShellFixture f;
  f.start();
  using Kind = shell::NewWindowAnswer::Kind;
  // Every answer is Deny. The two allowed targets are navigated to inside main, the foreign web
  // URL goes to the opener, and ftp goes nowhere.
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
  // The handler is copied before the window closes, so calling it afterwards takes the path where
  // main is gone: still Deny, with no navigation and no log line.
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
    // user_input records one press on main; a request carrying the gesture flag spends it, so at
    // most the first of the five can act.
    if (c.press) f.app.user_input("main");
    // A frame's loop asks five times; one press stands behind the first at most.
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(handler(parsed(c.url), {.clicked = c.clicked}).kind,
                Kind::Deny);
    }
    EXPECT_EQ(f.operations(), c.moved) << c.name;
    EXPECT_EQ(f.opened_urls(), c.opened) << c.name;
    // A request dropped for lack of a click logs once for the whole run of five, naming only the
    // first URL.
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
