/*
 * Tests how the shell handles the end of the main window's web process. The counter answers Reload
 * for each end until the third end within 60 s, which answers ShowOffline; an end exactly 60 s old
 * has left the window. Through the fixture, an end reloads the window and logs its address with
 * the query redacted. The third end within the minute loads the bundled offline page, whose retry
 * command returns the window to the application's root. A closed main window gets neither
 * operations nor log lines.
 */
#include "lib/main_window/web_process_recovery.h"

#include <gtest/gtest.h>

#include "lib/connectivity/retry_command.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using Answer = WebProcessEnds::Answer;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

TEST(WebProcessEnds, ThreeEndsWithinAMinuteShowTheOfflinePage) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> at;  // the time of each end
    std::vector<Answer> expected;
  };
  const auto R = Answer::Reload;
  const auto O = Answer::ShowOffline;
  const std::vector<Case> cases = {
      {"one end reloads", {0s}, {R}},
      {"three quick ends", {0s, 1s, 2s}, {R, R, O}},
      {"the third within the minute", {0s, 30s, 59'999ms}, {R, R, O}},
      {"the first has left the minute", {0s, 30s, 60s}, {R, R, R}},
      {"spread out", {0s, 50s, 100s, 150s}, {R, R, R, R}},
      {"ends keep coming", {0s, 1s, 2s, 3s}, {R, R, O, O}},
      {"quiet again after a burst", {0s, 1s, 2s, 200s, 201s}, {R, R, O, R, R}},
  };
  // At 59,999 ms the end at 0 s still counts, so the third end shows the offline page; at exactly
  // 60 s it no longer counts and the window reloads.
  for (const Case& c : cases) {
    EXPECT_EQ(answers_at<WebProcessEnds>(c.at, [](auto& counter) { return counter.record(); }),
              c.expected)
        << c.name;
  }
}

// Window "main" on a page of the web application, as after a remote navigation.
ShellFixture& on_page(ShellFixture& f, std::string_view url) {
  f.start();
  (void)f.handle().get_window("main")->navigate(*url::Url::parse(url));
  // Clearing the operations after the navigation means each test sees only what its web process
  // ends cause.
  f.app.clear_operations();
  return f;
}

TEST(MainWebProcessEnd, ReloadsThePageAndLogsOneRedactedLine) {
  ShellFixture f;
  on_page(f, "http://127.0.0.1:9/app?code=secret#frag");
  f.app.web_process_ended("main", shell::WebProcessEnd::Crashed);
  EXPECT_EQ(f.operations(), (Operations{{"reload", "main"}}));
  f.clock.advance(10s);
  f.app.web_process_ended("main", shell::WebProcessEnd::ExceededMemoryLimit);
  EXPECT_EQ(f.log(), (Lines{"web_process: crashed, reloading http://127.0.0.1:9/app?[redacted]",
                            "web_process: exceeded its memory limit, reloading "
                            "http://127.0.0.1:9/app?[redacted]"}));
  EXPECT_TRUE(f.opened_urls().empty());
}

TEST(MainWebProcessEnd, TheThirdEndInAMinuteShowsTheOfflinePageWhoseRetryComesBack) {
  ShellFixture f;
  on_page(f, "http://127.0.0.1:9/app");
  for (int i = 0; i < 3; ++i) {
    f.app.web_process_ended("main", shell::WebProcessEnd::Crashed);
    // Ends at 0, 20 and 40 s all fall within one minute, so the third end shows the offline page.
    f.clock.advance(20s);
  }
  EXPECT_EQ(f.operations(), (Operations{{"reload", "main"},
                                        {"reload", "main"},
                                        navigate_op("kelvorin-shell://localhost/offline.html")}));
  EXPECT_EQ(f.log().back(),
            "web_process: crashed 3 times within 60 s, showing bundled offline screen (was "
            "http://127.0.0.1:9/app)");
  EXPECT_EQ(f.log().size(), 3u);

  // The offline page's retry takes the window back to the web application.
  f.app.clear_operations();
  const auto answer = f.app.call_command("main", std::string(RETRY_CONNECT_COMMAND));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, shell::testing::TestApp::CommandAnswer(true));
  // The retry focuses the window and opens the application's root, not the page that was open
  // before, which was /app.
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
}

TEST(MainWebProcessEnd, AClosedMainIsLeftAlone) {
  ShellFixture f;
  on_page(f, "http://127.0.0.1:9/app");
  f.app.close_window("main");
  // The handler is called directly because the shell has no main window left to report the end
  // for.
  handle_main_web_process_end(f.handle(), shell::WebProcessEnd::Crashed);
  EXPECT_TRUE(f.operations().empty());
  EXPECT_TRUE(f.log().empty());
}

}  // namespace
}  // namespace kelvorin
