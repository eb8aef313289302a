/*
 * Tests of the start-up step on the fixture's in-memory shell. setup_shell registers the shared
 * states and builds window main on the splash page. A failed build ends start-up with a fatal
 * error before any listener or launch link is handled. Launch arguments that resolve to one target
 * navigate once, arguments are turned into UTF-8 text, and the native menu is installed or its
 * refusal reported. Each test scripts the test app, starts it, then reads window operations,
 * shared states and the deep-link log.
 */
#include "lib/startup/setup.h"

#include <gtest/gtest.h>

#include "lib/main_window/main_window.h"
#include "shell_fixture.h"
#include "window_shell/fatal_error.h"
#include "window_shell/plugins/deep_link/deep_link_plugin.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;

TEST(SetupShell, RegistersTheStatesAndOpensMainOnTheSplashPage) {
  // Without the fake clock the fixture registers no LastDeepLink of its own, so the one found
  // after start must come from setup.
  ShellFixture f(FixtureOptions{.fake_clock = false});
  EXPECT_EQ(f.handle().try_state<PendingAuthNavigation>(), nullptr);
  f.start();

  const auto app = f.handle();
  ASSERT_NE(app.try_state<PendingAuthNavigation>(), nullptr);
  EXPECT_EQ(*app.try_state<PendingAuthNavigation>()->slot.lock(), std::nullopt);
  ASSERT_NE(app.try_state<RemoteNavigationStarted>(), nullptr);
  EXPECT_FALSE(app.try_state<RemoteNavigationStarted>()->started.load());
  ASSERT_NE(app.try_state<ClientAppUrl>(), nullptr);
  EXPECT_EQ(app.try_state<ClientAppUrl>()->value, TEST_BASE);
  ASSERT_NE(app.try_state<LastDeepLink>(), nullptr);
  EXPECT_EQ(*app.try_state<LastDeepLink>()->last.lock(), std::nullopt);

  // f.app.operations() is the raw list, which keeps the build entry that ShellFixture::operations
  // drops.
  EXPECT_EQ(f.app.operations(),
            (Operations{{"build", "main", "kelvorin-shell://localhost/splash.html"}}));
  EXPECT_TRUE(f.log().empty());
}

TEST(SetupShell, AWindowThatCannotBeBuiltEndsStartUpBeforeAnythingElse) {
  // With a launch link and a zero fallback delay, anything setup did after the failed build would
  // act at once; the checks below show nothing did.
  ShellFixture f(FixtureOptions{.process_args = {"p", "kelvorin://auth?code=1"},
                                .splash_fallback_delay = std::chrono::milliseconds(0)});
  f.app.fail("build", "main", shell::Error("no display"));
  EXPECT_EQ(fatal_error_of([&] { f.start(); }), "Failed to setup app: no display");
  // The states stay; no listeners, no launch links, no fallback thread.
  EXPECT_NE(f.handle().try_state<RemoteNavigationStarted>(), nullptr);
  f.handle().emit(shell::NEW_URL_EVENT, R"(["kelvorin://auth?code=2"])");
  // Draining runs the UI queue as well, so a URL listener, had one been registered, would have had
  // its chance to log or navigate.
  f.drain_probe_worker();
  EXPECT_TRUE(f.log().empty());
  EXPECT_FALSE(f.handle().try_state<RemoteNavigationStarted>()->started.load());
}

TEST(SetupShell, TheSameLaunchLinkTwiceNavigatesOnce) {
  // Both links resolve to the same target, so the second is dropped as a duplicate; the program
  // path and --flag leave no log line, and the log shows the query as [redacted].
  ShellFixture f(FixtureOptions{.process_args = {std::string(PROGRAM_PATH),
                                                 "kelvorin://auth/callback?code=s3cret", "--flag",
                                                 "kelvorin://auth?code=s3cret"}});
  f.start();
  EXPECT_EQ(f.operations(),
            (Operations{focus_op(), navigate_op("http://127.0.0.1:9/auth/callback?code=s3cret")}));
  EXPECT_EQ(
      f.log(),
      (std::vector<std::string>{
          "handle_incoming_urls: handling target -> http://127.0.0.1:9/auth/callback?[redacted]",
          "focus_and_navigate: navigating live webview -> "
          "http://127.0.0.1:9/auth/callback?[redacted]",
          "navigate_window: ok -> http://127.0.0.1:9/auth/callback?[redacted]",
          "handle_incoming_urls: dropped duplicate -> "
          "http://127.0.0.1:9/auth/callback?[redacted]",
      }));
  EXPECT_TRUE(f.handle().try_state<RemoteNavigationStarted>()->started.load());
}

TEST(SetupShell, ALaunchWithoutLinksWaitsOnTheSplashPage) {
  ShellFixture f;
  f.start();
  // With only the program path and no splash load reported, the window is neither focused nor
  // navigated.
  EXPECT_TRUE(f.operations().empty());
  EXPECT_TRUE(f.log().empty());
  EXPECT_FALSE(f.handle().try_state<RemoteNavigationStarted>()->started.load());
}

TEST(ArgumentsAsText, KeepEveryArgumentInOrderAndRepairIllFormedUtf8) {
  const char* const argv[] = {"/usr/bin/kelvorin-desktop",
                              "kelvorin://auth/callback?code=1",
                              "",
                              "caf\xC3\xA9",
                              "bad\xFF\xC3(end",
                              "\xE2\x82"};
  // Valid arguments pass unchanged, including the empty one; in "bad\xFF\xC3(end" the stray 0xFF
  // and the 0xC3 cut short by '(' each become one U+FFFD (EF BF BD), and the unfinished sequence
  // \xE2\x82 becomes a single one.
  EXPECT_EQ(
      arguments_as_text(6, argv),
      (std::vector<std::string>{"/usr/bin/kelvorin-desktop", "kelvorin://auth/callback?code=1", "",
                                "caf\xC3\xA9", "bad\xEF\xBF\xBD\xEF\xBF\xBD(end", "\xEF\xBF\xBD"}));
  // A count of 0 gives an empty list although argv has entries, so the count alone bounds the
  // reading.
  EXPECT_TRUE(arguments_as_text(0, argv).empty());
}

TEST(NativeMenu, SetupInstallsTheFourSubmenus) {
  ShellFixture fixture;
  fixture.start();
  using enum shell::PredefinedItem;
  // Submenus are compared in order; About carries the application name, and every other entry is a
  // predefined item.
  const shell::Menu expected{{
      {"Kelvorin",
       {{About, "Kelvorin"}, Separator, Services, Separator, Hide, HideOthers, ShowAll,
        Separator, Quit}},
      {"Edit", {Undo, Redo, Separator, Cut, Copy, Paste, SelectAll}},
      {"View", {Fullscreen}},
      {"Window", {Minimize, Maximize}},
  }};
  EXPECT_EQ(fixture.app.app_menu(), expected);
}

TEST(NativeMenu, RefusedMenuIsReportedWithTheShellsError) {
  ShellFixture fixture;
  fixture.app.refuse_app_menu(shell::Error("no menu today"));
  // Called directly on a handle without start; the refusal comes back unchanged in the error
  // branch of the result.
  const auto result = install_native_menu(fixture.handle());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "no menu today");
}

}  // namespace
}  // namespace kelvorin
