/*
 * Tests the limit on links handed to the desktop without a click, first on the counter alone and
 * then through every road in the shell fixture. The counter lets an unclicked link go only a
 * second after the last link that went, clicked or not, and at most three in any minute; each
 * dropped run is reported once. Clicked links go at once and do not use up the budget.
 * UserGestures lets one key or mouse press vouch for one hand-over for up to 2000 ms. New windows,
 * refused navigations and the opener's command share one counter and one log.
 */
#include "lib/main_window/unclicked_hand_overs.h"

#include <gtest/gtest.h>

#include "lib/main_window/navigation_handlers.h"
#include "lib/main_window/user_gestures.h"
#include "shell_fixture.h"
#include "window_shell/command_call.h"
#include "window_shell/plugins/opener/opener_plugin.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Answer = UnclickedHandOvers::Answer;

// In the steady trickle the request at 1200 ms goes although the last request was only 600 ms
// earlier, so the second is counted from the last link that went. In the budget case the requests
// at 0, 2 and 4 s use it up; 60 s goes because 0 s has just left the minute, while 61 s starts a
// new run and is reported again.
TEST(UnclickedHandOvers, OneASecondAFewAMinuteAndOneWordPerRun) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> at;  // the time of each request
    std::vector<Answer> expected;
    std::vector<std::size_t> clicks = {};  // which requests were clicked links handed over
  };
  const auto H = Answer::HandOver;
  const auto S = Answer::DropAndSayBurst;
  const auto B = Answer::DropAndSayBudget;
  const auto D = Answer::Drop;
  // Fourteen requests 1.1 s apart all come within one minute, so only the first three fit the
  // budget.
  std::vector<std::chrono::milliseconds> stream;  // one every 1.1 s for 15 s
  for (int i = 0; i < 14; ++i) stream.push_back(i * 1100ms);
  const std::vector<Case> cases = {
      {"the first goes", {0s}, {H}},
      {"a quick second is dropped, said once", {0s, 10ms, 20ms, 999ms}, {H, S, D, D}},
      {"a second apart all go", {0s, 1s, 2s}, {H, H, H}},
      // Requests every 0.6 s: every other one goes; each dropped run is said once.
      {"a steady trickle", {0ms, 600ms, 1200ms, 1800ms, 2400ms}, {H, S, H, S, H}},
      {"a quiet second ends the burst", {0s, 10ms, 1010ms, 1020ms}, {H, S, H, S}},
      {"the same moment", {5s, 5s}, {H, S}},
      {"a steady stream stops at the budget, said once", stream,
       {H, H, H, B, D, D, D, D, D, D, D, D, D, D}},
      {"the budget comes back a minute after each", {0s, 2s, 4s, 6s, 59s, 60s, 61s, 62s, 64s},
       {H, H, H, B, D, H, B, H, H}},
      // A clicked link goes at once (it is not asked about) and does not count, but what
      // rides on it waits a whole second after it.
      {"clicks are not counted", {0s, 2s, 4s, 5s, 6s, 8s}, {H, H, H, H, H, H}, {1, 3, 4}},
      {"one waits a second after a click", {0s, 10ms, 500ms, 1010ms}, {H, S, D, H}, {0}},
  };
  for (const Case& c : cases) {
    std::size_t i = 0;
    EXPECT_EQ(answers_at<UnclickedHandOvers>(c.at,
                                             [&](auto& counter) {
                                               // The post-increment numbers the requests in the
                                               // order the callback is called, and that number is
                                               // matched against clicks; this works only if the
                                               // callback runs once for each time, in order.
                                               if (std::ranges::count(c.clicks, i++) == 0) {
                                                 return counter.ask();
                                               }
                                               // A clicked link is not asked about; it is recorded
                                               // as handed over, so later requests wait a second
                                               // after it but the minute's budget stays untouched.
                                               counter.clicked_hand_over();
                                               return H;
                                             }),
              c.expected)
        << c.name;
  }
}

// A press lasts 2000 ms inclusive, so a spend at 2000 ms succeeds and one at 2001 ms fails.
// Presses do not add up: three presses still allow only one spend.
TEST(UserGestures, OnePressVouchesForOneHandOverWhileItIsFresh) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::chrono::milliseconds, char>> events;  // 'p' press, 's' spend
    std::vector<bool> expected;                                      // what each spend says
  };
  const std::vector<Case> cases = {
      {"no press, no gesture", {{0ms, 's'}}, {false}},
      {"a press is spent once", {{0ms, 'p'}, {5ms, 's'}, {6ms, 's'}, {7ms, 's'}},
       {true, false, false}},
      {"presses do not add up", {{0ms, 'p'}, {1ms, 'p'}, {2ms, 'p'}, {3ms, 's'}, {4ms, 's'}},
       {true, false}},
      {"each press after a spend vouches again", {{0ms, 'p'}, {1ms, 's'}, {2ms, 'p'}, {3ms, 's'}},
       {true, true}},
      {"a stale press vouches for nothing", {{0ms, 'p'}, {2001ms, 's'}}, {false}},
      {"a press within its lifetime", {{0ms, 'p'}, {2000ms, 's'}}, {true}},
  };
  for (const Case& c : cases) {
    // A fresh clock and gesture tracker for each case, so that no press carries over into the next
    // case.
    FakeClock clock;
    UserGestures gestures(clock.function());
    std::vector<bool> spent;
    std::chrono::milliseconds now{0};
    for (const auto& [at, what] : c.events) {
      // Event times are absolute, so the clock moves by the difference; this assumes each case
      // lists its events in rising order.
      clock.advance(at - now);
      now = at;
      if (what == 'p') {
        gestures.note_press();
      } else {
        spent.push_back(gestures.spend());
      }
    }
    EXPECT_EQ(spent, c.expected) << c.name;
  }
}

// A page's call of the opener's command, admitted with a scope that allows every web
// address: true when it was answered with success.
bool page_opens(ShellFixture& f, const std::string& url) {
  // The answer callback captures a copy of the shared pointer; the empty optional tells no answer
  // apart from an answer of failure.
  auto ok = std::make_shared<std::optional<bool>>();
  // The scope allows every https address and denies nothing, so a refusal here can come only from
  // the hand-over limit.
  const nlohmann::json scope = {{"allow", {{{"url", "https://*"}}}},
                                {"deny", nlohmann::json::array()}};
  shell::CommandCall call{"plugin:opener|open_url",
                          "main",
                          "main",
                          f.app.handle(),
                          {{"url", url}},
                          {{"global_scope", scope}},
                          shell::Answer([ok](auto answer) { *ok = answer.has_value(); })};
  EXPECT_TRUE(f.app.handle().plugin<shell::OpenerPlugin>()->on_command("open_url", call));
  EXPECT_TRUE(ok->has_value()) << "answered at once";
  // A command that was never answered counts as refused.
  return ok->value_or(false);
}

// The window's own window.open, as the shell reports it.
const shell::NewWindowFeatures OWN{.size = {}, .position = {}, .clicked = false, .main_frame = true};

// The address is dereferenced after parsing, so callers must pass one that parses.
const shell::RefusedNavigation unclicked(std::string_view url) {
  return {*url::Url::parse(url), false};
}

// Requests 10 ms apart all fall within one second of the first, so only the first goes. The
// refused navigation and the mail link arrive in the same run and add no log line. The query in
// the logged address is redacted.
TEST(UnclickedHandOvers, FiftyWindowsFromATimerOpenOneAndAClickStillGoesAtOnce) {
  ShellFixture f;
  f.start();
  const auto* settings = f.app.window_settings("main");
  for (int i = 0; i < 50; ++i) {
    const std::string url = "https://elsewhere.test/popup?n=" + std::to_string(i);
    EXPECT_EQ(f.app.new_window_requested("main", url, OWN).kind, shell::NewWindowAnswer::Kind::Deny);
    // Fifty requests 10 ms apart span 490 ms, well inside the second that began with the first.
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

  // Clicks are the user's: never held back and never counted; what follows one waits.
  EXPECT_FALSE(
      f.app.navigation_requested("main", "https://elsewhere.test/clicked", {.clicked = true}));
  f.app.new_window_requested("main", "mailto:clicked@elsewhere.test",
                             {.size = {}, .position = {}, .clicked = true, .main_frame = true});
  // This link comes right after the two clicked ones, so it is dropped; after one more second the
  // same link goes.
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

// Every road to the desktop claims a click its own way: the engine's gesture flag for
// new windows and refused navigations, the page's word for the opener's command. One press
// of the user's backs one of them, whichever comes first.
TEST(UnclickedHandOvers, OnePressHandsOverOneLinkOnEveryRoad) {
  using Kind = shell::NewWindowAnswer::Kind;
  // Every case ends with the first link handed over and one log line. With a press, the press
  // vouches for the first link and the next, 50 ms later, falls inside its second. Without a
  // press, the first goes as an unclicked link and the rest are dropped. A click flag from the
  // engine with no press gets no more than the first link.
  struct Case {
    const char* name;
    bool press;
    std::function<void(ShellFixture&, const std::string& url)> ask;
  };
  const auto new_window = [](bool clicked) {
    return [clicked](ShellFixture& f, const std::string& url) {
      // The shell denies the new window in every case; whether the link went to the desktop shows
      // only in opened_urls.
      EXPECT_EQ(f.app.window_settings("main")->on_new_window(*url::Url::parse(url),
                                                             {.size = {},
                                                              .position = {},
                                                              .clicked = clicked,
                                                              .main_frame = true})
                    .kind,
                Kind::Deny);
    };
  };
  const auto refused = [](bool clicked) {
    return [clicked](ShellFixture& f, const std::string& url) {
      f.app.window_settings("main")->on_refused_navigation({*url::Url::parse(url), clicked});
    };
  };
  const auto opener = [](ShellFixture& f, const std::string& url) { (void)page_opens(f, url); };
  const std::vector<Case> cases = {
      {"ten window.open calls after one press on a page", true, new_window(true)},
      {"ten links a script clicks after one key press", true, refused(true)},
      {"ten opener calls after one press", true, opener},
      {"ten opener calls without a press", false, opener},
      {"ten window.open calls without a press", false, new_window(true)},
  };
  for (const Case& c : cases) {
    ShellFixture f;
    f.start();
    if (c.press) f.app.user_input("main");
    for (int i = 0; i < 10; ++i) {
      c.ask(f, "https://elsewhere.test/walk?" + std::to_string(i));
      f.clock.advance(50ms);
    }
    EXPECT_EQ(f.opened_urls(), std::vector<std::string>{"https://elsewhere.test/walk?0"})
        << c.name;
    EXPECT_EQ(f.log().size(), 1u) << c.name;
  }
}

// After fourteen requests 1.1 s apart the budget is spent and that run has been reported. An
// opener call is then refused with no new log line. A press lets the next opener call through, and
// a clicked navigation goes as well. That makes five opened links and still one log line.
TEST(UnclickedHandOvers, ASteadyStreamStopsAtTheBudgetAndAClickStillGoes) {
  ShellFixture f;
  f.start();
  for (int i = 0; i < 14; ++i) {
    f.app.new_window_requested("main", "https://elsewhere.test/stream?" + std::to_string(i), OWN);
    f.clock.advance(1100ms);
  }
  EXPECT_EQ(f.opened_urls(), (std::vector<std::string>{"https://elsewhere.test/stream?0",
                                                       "https://elsewhere.test/stream?1",
                                                       "https://elsewhere.test/stream?2"}));
  const std::vector<std::string> said = {
      "handle_blocked_navigation: more than 3 links a minute without a click, dropping "
      "https://elsewhere.test/stream?[redacted] and those that follow it"};
  EXPECT_EQ(f.log(), said);
  // The opener's calls share the budget, and the run that is already said.
  EXPECT_FALSE(page_opens(f, "https://elsewhere.test/o"));
  f.app.user_input("main");
  EXPECT_TRUE(page_opens(f, "https://elsewhere.test/c"));
  EXPECT_FALSE(
      f.app.navigation_requested("main", "https://elsewhere.test/clicked", {.clicked = true}));
  EXPECT_EQ(f.opened_urls().size(), 5u);
  EXPECT_EQ(f.opened_urls().back(), "https://elsewhere.test/clicked");
  EXPECT_EQ(f.log(), said);
}

// All five requests come at the same moment. If any of the first four had counted as a hand-over,
// the https link would have been dropped as a burst. It goes with an empty log, so those four
// neither went to the desktop nor used the counter.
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
