#include "lib/main_window/unclicked_hand_overs.h"

#include <gtest/gtest.h>

#include "lib/main_window/navigation_handlers.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Answer = UnclickedHandOvers::Answer;

TEST(UnclickedHandOvers, OneASecondAndOneWordPerBurst) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> at;  // the time of each request
    std::vector<Answer> expected;
  };
  const auto H = Answer::HandOver;
  const auto S = Answer::DropAndSay;
  const auto D = Answer::Drop;
  const std::vector<Case> cases = {
      {"the first goes", {0s}, {H}},
      {"a quick second is dropped, said once", {0s, 10ms, 20ms, 999ms}, {H, S, D, D}},
      {"a second apart all go", {0s, 1s, 2s}, {H, H, H}},
      // Requests every 0.6 s: every other one goes, and the burst never ends.
      {"a steady trickle", {0ms, 600ms, 1200ms, 1800ms, 2400ms}, {H, S, H, D, H}},
      {"a quiet second ends the burst", {0s, 10ms, 1010ms, 1020ms}, {H, S, H, S}},
      {"the same moment", {5s, 5s}, {H, S}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answers_at<UnclickedHandOvers>(c.at, [](auto& counter) { return counter.ask(); }),
              c.expected)
        << c.name;
  }
}

const shell::RefusedNavigation unclicked(std::string_view url) {
  return {*url::Url::parse(url), false};
}

TEST(UnclickedHandOvers, FiftyWindowsFromATimerOpenOneAndAClickStillGoesAtOnce) {
  ShellFixture f;
  f.start();
  const auto* settings = f.app.window_settings("main");
  for (int i = 0; i < 50; ++i) {
    const std::string url = "https://elsewhere.test/popup?n=" + std::to_string(i);
    EXPECT_EQ(f.app.new_window_requested("main", url).kind, shell::NewWindowAnswer::Kind::Deny);
    f.clock.advance(10ms);
  }
  // A script's navigation of the window and a mail link: the same bound, the same burst.
  settings->on_refused_navigation(unclicked("https://elsewhere.test/script"));
  settings->on_refused_navigation(unclicked("mailto:someone@elsewhere.test"));
  EXPECT_EQ(f.opened_urls(), std::vector<std::string>{"https://elsewhere.test/popup?n=0"});
  EXPECT_EQ(f.log(), std::vector<std::string>{
                         "handle_blocked_navigation: more than one link a second without a "
                         "click, dropping https://elsewhere.test/popup?[redacted] and those that "
                         "follow it"});

  // Clicks are the user's: never held back, and they leave the bound as it was.
  EXPECT_FALSE(
      f.app.navigation_requested("main", "https://elsewhere.test/clicked", {.clicked = true}));
  f.app.new_window_requested("main", "mailto:clicked@elsewhere.test",
                             {.size = {}, .position = {}, .clicked = true});
  settings->on_refused_navigation(unclicked("tel:+15555550100"));
  EXPECT_EQ(f.opened_urls(), (std::vector<std::string>{"https://elsewhere.test/popup?n=0",
                                                       "https://elsewhere.test/clicked",
                                                       "mailto:clicked@elsewhere.test"}));

  // A second after the last request, the next one goes.
  f.clock.advance(1s);
  settings->on_refused_navigation(unclicked("tel:+15555550100"));
  EXPECT_EQ(f.opened_urls().back(), "tel:+15555550100");
  EXPECT_EQ(f.log().size(), 1u);
}

TEST(UnclickedHandOvers, WhatNeverGoesToTheDesktopIsNotCounted) {
  ShellFixture f;
  f.start();
  const auto* settings = f.app.window_settings("main");
  for (const char* url : {"file:///etc/passwd", "kelvorin://auth/callback?code=1",
                          "http://127.0.0.1:9/own", "data:text/html,x"}) {
    settings->on_refused_navigation(unclicked(url));
  }
  settings->on_refused_navigation(unclicked("https://elsewhere.test/"));
  EXPECT_EQ(f.opened_urls(), std::vector<std::string>{"https://elsewhere.test/"});
  EXPECT_TRUE(f.log().empty());
}

}  // namespace
}  // namespace kelvorin
