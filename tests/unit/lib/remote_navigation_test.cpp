/*
 * Drives the road from the splash page to the remote app through ShellFixture. Its fake probe
 * records each URL it is asked about, answers from its reachable flag, and can be held at a gate
 * to show where and when probing happens. Two shared states steer the road: the
 * PendingAuthNavigation slot, a locked optional holding a waiting sign-in target that a successful
 * probe uses up, and the RemoteNavigationStarted flag, which makes begin_remote_navigation act
 * once. The triggers are the splash page's finished load, a timed fallback and the retry_connect
 * command, and the tests check each trigger's probing, ordering and single start.
 */
#include "lib/connectivity/remote_navigation.h"

#include <gtest/gtest.h>

#include "lib/connectivity/retry_command.h"
#include "lib/connectivity/splash_triggers.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

// The operation expected when the server is unreachable: a script in "main" that replaces the page
// with the bundled offline.html.
const shell::testing::TestApp::Operation OFFLINE_OP = {"eval", "main",
                                                       "window.location.replace('offline.html');"};

// Writes a sign-in target into the slot under its lock. try_state is dereferenced, so the state
// must already be managed, by start() or by manage<>.
void deposit(const shell::AppHandle& app, std::string target) {
  *app.try_state<PendingAuthNavigation>()->slot.lock() = std::move(target);
}

std::optional<std::string> slot_of(const shell::AppHandle& app) {
  return *app.try_state<PendingAuthNavigation>()->slot.lock();
}

bool started(const shell::AppHandle& app) {
  return app.try_state<RemoteNavigationStarted>()->started.load();
}

// A reachable base URL gives one probe, a focus, and then a navigate to the base with a trailing
// slash. It writes two log lines without the slash and sets the started flag.
TEST(BeginRemoteNavigation, ReachableBaseUrl) {
  ShellFixture f;
  f.start();
  begin_remote_navigation(f.handle());
  EXPECT_EQ(f.probe->probed(), Lines{std::string(TEST_BASE)});
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
  EXPECT_EQ(f.log(), (Lines{"attempt_remote_navigation: navigating -> http://127.0.0.1:9",
                            "navigate_window: ok -> http://127.0.0.1:9"}));
  EXPECT_TRUE(started(f.handle()));
}

// When unreachable, the window is still focused but shown the offline page, and one log line names
// the intended URL.
TEST(BeginRemoteNavigation, UnreachableShowsTheOfflinePage) {
  ShellFixture f;
  f.probe->reachable = false;
  f.start();
  begin_remote_navigation(f.handle());
  EXPECT_EQ(f.operations(), (Operations{focus_op(), OFFLINE_OP}));
  EXPECT_EQ(f.log(), (Lines{"attempt_remote_navigation: offline, showing bundled screen "
                            "(intended http://127.0.0.1:9)"}));
}

// The second call and a later splash load do nothing. drain_probe_worker lets any posted probe
// finish before the count is read, and the count stays at one.
TEST(BeginRemoteNavigation, ActsOncePerProcess) {
  ShellFixture f;
  f.start();
  begin_remote_navigation(f.handle());
  f.app.clear_operations();
  begin_remote_navigation(f.handle());
  f.app.page_load("main", "kelvorin-shell://localhost/splash.html", shell::PageLoadKind::Finished);
  f.drain_probe_worker();
  EXPECT_TRUE(f.operations().empty());
  EXPECT_EQ(f.probe->probed().size(), 1u);
}

// Without start() the setup step has not run, so the call neither probes nor logs.
TEST(BeginRemoteNavigation, BeforeTheSetupStepNothingHappens) {
  ShellFixture f;
  begin_remote_navigation(f.handle());
  EXPECT_TRUE(f.probe->probed().empty());
  EXPECT_TRUE(f.log().empty());
}

// With the main window closed the flag is still set, but the waiting target stays in the slot and
// nothing is probed or logged.
TEST(BeginRemoteNavigation, WithoutWindowTheFlagStaysAndTheTargetWaits) {
  ShellFixture f;
  f.start();
  f.app.close_window("main");
  deposit(f.handle(), "http://127.0.0.1:9/auth/callback?code=1");
  begin_remote_navigation(f.handle());
  EXPECT_TRUE(started(f.handle()));
  EXPECT_EQ(slot_of(f.handle()), "http://127.0.0.1:9/auth/callback?code=1");
  EXPECT_TRUE(f.probe->probed().empty());
  EXPECT_TRUE(f.log().empty());
}

// A waiting target is probed in place of the base URL, and every log line cuts its query to
// "?[redacted]".
TEST(BeginRemoteNavigation, AWaitingSignInTargetIsTakenOver) {
  for (const bool reachable : {true, false}) {
    ShellFixture f;
    f.probe->reachable = reachable;
    f.start();
    deposit(f.handle(), "http://127.0.0.1:9/auth/callback?code=1");
    begin_remote_navigation(f.handle());
    // Unreachable, it waits again, for the offline page's retry.
    EXPECT_EQ(slot_of(f.handle()),
              reachable ? std::nullopt
                        : std::optional<std::string>("http://127.0.0.1:9/auth/callback?code=1"));
    EXPECT_EQ(f.probe->probed(), Lines{"http://127.0.0.1:9/auth/callback?code=1"});
    const Lines expected =
        reachable ? Lines{"attempt_remote_navigation: navigating -> "
                          "http://127.0.0.1:9/auth/callback?[redacted]",
                          "navigate_window: ok -> http://127.0.0.1:9/auth/callback?[redacted]"}
                  : Lines{"attempt_remote_navigation: offline, showing bundled screen (intended "
                          "http://127.0.0.1:9/auth/callback?[redacted])"};
    EXPECT_EQ(f.log(), expected);
    if (!reachable) {
      // The first successful retry opens the sign-in target, and uses it up.
      f.probe->reachable = true;
      f.app.clear_operations();
      EXPECT_TRUE(retry_connect(f.handle()));
      EXPECT_EQ(f.probe->probed().back(), "http://127.0.0.1:9/auth/callback?code=1");
      EXPECT_EQ(f.operations(),
                (Operations{focus_op(), navigate_op("http://127.0.0.1:9/auth/callback?code=1")}));
      EXPECT_EQ(slot_of(f.handle()), std::nullopt);
    }
  }
}

// The slot comes first and is emptied by the read, so the next call falls back to a managed
// ClientAppUrl, then to the environment's base URL.
TEST(ResolveRemoteTarget, SlotThenStateThenEnvironment) {
  ShellFixture f;
  // Only the slot state is managed, without start(), so deposit works before the setup step.
  f.handle().manage<PendingAuthNavigation>();
  EXPECT_EQ(resolve_remote_target(f.handle()), TEST_BASE);  // no ClientAppUrl: environment
  f.handle().manage<ClientAppUrl>("http://127.0.0.1:10/registered");
  EXPECT_EQ(resolve_remote_target(f.handle()), "http://127.0.0.1:10/registered");
  deposit(f.handle(), "http://127.0.0.1:10/auth/callback");
  EXPECT_EQ(resolve_remote_target(f.handle()), "http://127.0.0.1:10/auth/callback");
  EXPECT_EQ(resolve_remote_target(f.handle()), "http://127.0.0.1:10/registered");
}

// A poisoned slot lock reads as empty: the base URL is resolved and probed, and the target inside
// is left untouched.
TEST(ResolveRemoteTarget, APoisonedSlotCountsAsEmptyAndKeepsItsContent) {
  ShellFixture f;
  f.start();
  deposit(f.handle(), "http://127.0.0.1:9/auth/callback?code=1");
  poison(f.handle().try_state<PendingAuthNavigation>()->slot);
  EXPECT_EQ(resolve_remote_target(f.handle()), TEST_BASE);
  begin_remote_navigation(f.handle());
  EXPECT_EQ(f.probe->probed(), Lines{std::string(TEST_BASE)});
  EXPECT_EQ(slot_of(f.handle()), "http://127.0.0.1:9/auth/callback?code=1");
}

// As the cases show, matching ignores the query, fragment, scheme and host, and it is
// case-sensitive with no percent-decoding. It needs the last path segment to contain "splash" and
// end in ".html", so ".htm" or a trailing slash fails.
TEST(SplashHook, WhichLoadsStartTheRemoteNavigation) {
  struct Case {
    std::string_view url;
    bool starts;
  } cases[] = {
      {"kelvorin-shell://localhost/splash.html", true},
      {"kelvorin-shell://localhost/splash-windows.html", true},
      {"kelvorin-shell://localhost/deeper/splash.html", true},
      {"kelvorin-shell://localhost/mysplash.html", true},
      {"kelvorin-shell://localhost/splash.html?x=1#y", true},
      {"http://127.0.0.1:9/app/splash.html", true},
      {"kelvorin-shell://localhost/Splash.html", false},
      {"kelvorin-shell://localhost/splash.HTML", false},
      {"kelvorin-shell://localhost/splash%2Ehtml", false},
      {"kelvorin-shell://localhost/splash.htm", false},
      {"kelvorin-shell://localhost/splash.html/", false},
      {"kelvorin-shell://localhost/offline.html", false},
      {"kelvorin-shell://localhost/", false},
      {"http://127.0.0.1:9/", false},
  };
  for (const auto& c : cases) {
    ShellFixture f;
    f.start();
    // A Started load never triggers the road; only the Finished load of the same URL may.
    f.app.page_load("main", c.url, shell::PageLoadKind::Started);
    f.drain_probe_worker();
    EXPECT_FALSE(started(f.handle())) << c.url;
    f.app.page_load("main", c.url, shell::PageLoadKind::Finished);
    f.drain_probe_worker();
    EXPECT_EQ(started(f.handle()), c.starts) << c.url;
  }
}

// Only loads in the "main" web view count: a splash page that finishes in a second window starts
// nothing.
TEST(SplashHook, OtherWebViewsAreIgnored) {
  ShellFixture f;
  f.start();
  shell::WindowSettings other;
  other.label = "other";
  other.start_page = "splash.html";
  ASSERT_TRUE(shell::build_window(f.handle(), other).has_value());
  f.app.page_load("other", "kelvorin-shell://localhost/splash.html", shell::PageLoadKind::Finished);
  f.drain_probe_worker();
  EXPECT_FALSE(started(f.handle()));
}

// The gate holds the probe so it can be seen waiting off this test's UI thread. Once the gate
// opens, the focus and the navigate follow.
TEST(SplashHook, TheProbeWaitsOffTheUiThread) {
  ShellFixture f;
  f.probe->close_gate();
  f.start();
  f.app.page_load("main", "kelvorin-shell://localhost/splash.html", shell::PageLoadKind::Finished);
  // The hook has returned while the probe is still waiting: the UI thread is free.
  f.run_until([&] { return f.probe->waiting() == 1; });
  EXPECT_FALSE(f.probe->probed_on(std::this_thread::get_id()));
  f.probe->open_gate();
  f.run_until([&] { return f.operations().size() == 2; });
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
}

// The setup step probes the base URL before the splash page has loaded; the splash road
// takes that answer instead of probing again, and on the UI thread at once when it is
// there. Every other probe asks afresh.
TEST(ProbeAhead, TheSplashRoadTakesTheAnswerOnce) {
  const std::string base(TEST_BASE);
  const std::string target = "http://127.0.0.1:9/auth/callback?code=1";
  const auto to_base = navigate_op("http://127.0.0.1:9/");
  struct Case {
    std::string name;
    bool reachable;
    bool answered_before_the_splash;  // else the probe still waits when the splash loads
    bool sign_in_waiting;
    Lines probed;
    Operations operations;
  } cases[] = {
      {"reachable", true, true, false, {base}, {focus_op(), to_base}},
      {"unreachable", false, true, false, {base}, {focus_op(), OFFLINE_OP}},
      {"still probing", true, false, false, {base}, {focus_op(), to_base}},
      {"still probing, unreachable", false, false, false, {base}, {focus_op(), OFFLINE_OP}},
      // The answer is for another URL: the sign-in target is probed itself.
      {"sign-in target", true, true, true, {base, target}, {focus_op(), navigate_op(target)}},
      {"sign-in, probing", true, false, true, {base, target}, {focus_op(), navigate_op(target)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ShellFixture f(FixtureOptions{.probe_ahead = true});
    f.probe->reachable = c.reachable;
    // Closing the gate first keeps the ahead probe waiting when the splash page loads.
    if (!c.answered_before_the_splash) f.probe->close_gate();
    f.start();
    if (c.answered_before_the_splash) {
      f.drain_probe_worker();
    } else {
      f.run_until([&] { return f.probe->waiting() == 1; });
    }
    // In either timing, only the base URL has been probed before the splash load.
    EXPECT_EQ(f.probe->probed(), Lines{base});
    if (c.sign_in_waiting) deposit(f.handle(), target);

    f.app.page_load("main", "kelvorin-shell://localhost/splash.html",
                    shell::PageLoadKind::Finished);
    if (c.answered_before_the_splash && !c.sign_in_waiting) {
      // Moved by the hook itself: nothing was left for another thread.
      EXPECT_EQ(f.operations(), c.operations);
    }
    // Opening the gate lets a held probe finish, and the drain then waits for every posted task
    // before the checks.
    f.probe->open_gate();
    f.drain_probe_worker();
    EXPECT_EQ(f.operations(), c.operations);
    EXPECT_EQ(f.probe->probed(), c.probed);
    EXPECT_FALSE(f.probe->probed_on(std::this_thread::get_id()));

    // Taken: a retry probes afresh.
    f.probe->reachable = true;
    // probed grows by exactly one. In the plain reachable case, for example, it goes from {base}
    // to two entries.
    EXPECT_TRUE(retry_connect(f.handle()));
    EXPECT_EQ(f.probe->probed().size(), c.probed.size() + 1);
  }
}

// A road that does not come from the splash page's load, the fallback among them, probes
// afresh: the answer ahead may be twenty seconds old by then.
TEST(ProbeAhead, TheFallbackProbesAfresh) {
  // Worked example: the ahead probe says unreachable, then the server comes up. The fallback's own
  // probe finds it, so the base appears twice in probed and is navigated to.
  ShellFixture f(FixtureOptions{.probe_ahead = true});
  f.probe->reachable = false;
  f.start();
  f.drain_probe_worker();
  f.probe->reachable = true;
  run_splash_fallback(f.handle(), std::chrono::milliseconds(0));
  EXPECT_EQ(f.probe->probed(), (Lines{std::string(TEST_BASE), std::string(TEST_BASE)}));
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
}

// With a 1 ms fallback delay and no page load, the fallback alone starts the road. Two log lines
// mark the navigation, and the probe runs off the UI thread.
TEST(SplashFallback, StartsTheRemoteNavigationWhenTheHookNeverCame) {
  ShellFixture f(FixtureOptions{.splash_fallback_delay = std::chrono::milliseconds(1)});
  f.start();
  f.run_until([&] { return f.log().size() == 2; });
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
  EXPECT_FALSE(f.probe->probed_on(std::this_thread::get_id()));
}

// Once begin_remote_navigation has run, the fallback neither probes nor navigates.
TEST(SplashFallback, DoesNothingOnceTheRoadHasStarted) {
  ShellFixture f;
  f.start();
  begin_remote_navigation(f.handle());
  f.app.clear_operations();
  run_splash_fallback(f.handle(), std::chrono::milliseconds(0));
  EXPECT_TRUE(f.operations().empty());
  EXPECT_EQ(f.probe->probed().size(), 1u);
}

// The splash hook races a zero-delay fallback 200 times. In each round exactly one probe, one
// navigation and one pair of log lines must appear, and ASSERT stops at the first failing round.
TEST(SplashTriggers, HookAndFallbackAtTheSameMomentStartOnce) {
  for (int iteration = 0; iteration < 200; ++iteration) {
    ShellFixture f(FixtureOptions{.splash_fallback_delay = std::chrono::milliseconds(0)});
    f.start();
    f.app.page_load("main", "kelvorin-shell://localhost/splash.html",
                    shell::PageLoadKind::Finished);
    f.run_until([&] { return f.log().size() >= 2; });
    f.drain_probe_worker();
    ASSERT_EQ(f.log(), (Lines{"attempt_remote_navigation: navigating -> http://127.0.0.1:9",
                              "navigate_window: ok -> http://127.0.0.1:9"}))
        << "iteration " << iteration;
    ASSERT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
    ASSERT_EQ(f.probe->probed().size(), 1u);
  }
}

// retry_connect navigates every time it succeeds and sets the started flag. Its log shows only the
// navigate_window line, with no attempt_remote_navigation line.
TEST(RetryConnect, ReachableServerAndWindow) {
  ShellFixture f;
  f.start();
  EXPECT_TRUE(retry_connect(f.handle()));
  EXPECT_TRUE(started(f.handle()));
  EXPECT_TRUE(retry_connect(f.handle()));  // not once-only
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/"), focus_op(),
                                        navigate_op("http://127.0.0.1:9/")}));
  EXPECT_EQ(f.log(), (Lines{"navigate_window: ok -> http://127.0.0.1:9",
                            "navigate_window: ok -> http://127.0.0.1:9"}));
}

// When unreachable, each retry probes the waiting target and returns false, leaving the slot, the
// flag, the window and the log unchanged.
TEST(RetryConnect, UnreachableKeepsAWaitingTargetAndChangesNothingElse) {
  ShellFixture f;
  f.probe->reachable = false;
  f.start();
  deposit(f.handle(), "http://127.0.0.1:9/auth/callback?code=1");
  EXPECT_FALSE(retry_connect(f.handle()));
  EXPECT_EQ(slot_of(f.handle()), "http://127.0.0.1:9/auth/callback?code=1");
  EXPECT_FALSE(started(f.handle()));
  EXPECT_FALSE(retry_connect(f.handle()));
  EXPECT_EQ(f.probe->probed(), (Lines{"http://127.0.0.1:9/auth/callback?code=1",
                                      "http://127.0.0.1:9/auth/callback?code=1"}));
  EXPECT_TRUE(f.operations().empty());
  EXPECT_TRUE(f.log().empty());
}

// A reachable retry navigates to the waiting sign-in target, not to the base.
TEST(RetryConnect, AWaitingTargetGoesFirstWhenReachable) {
  ShellFixture f;
  f.start();
  deposit(f.handle(), "http://127.0.0.1:9/auth/callback?code=1");
  EXPECT_TRUE(retry_connect(f.handle()));
  EXPECT_EQ(f.operations(),
            (Operations{focus_op(), navigate_op("http://127.0.0.1:9/auth/callback?code=1")}));
}

// With no window the probe still runs once, then retry_connect answers false and the flag stays
// clear.
TEST(RetryConnect, WithoutWindowAnswersFalseAfterTheProbe) {
  ShellFixture f;
  f.start();
  f.app.close_window("main");
  EXPECT_FALSE(retry_connect(f.handle()));
  EXPECT_EQ(f.probe->probed().size(), 1u);
  EXPECT_FALSE(started(f.handle()));
}

// The command answers with the retry result as a JSON boolean, computed off the UI thread;
// arguments are ignored.
TEST(Dispatcher, AnswersRetryConnectFromTheProbeWorker) {
  ShellFixture f;
  f.start();
  f.probe->reachable = false;
  EXPECT_EQ(f.app.call_command("main", "retry_connect"), nlohmann::json(false));
  f.probe->reachable = true;
  EXPECT_EQ(f.app.call_command("main", "retry_connect", {{"ignored", 1}}), nlohmann::json(true));
  EXPECT_FALSE(f.probe->probed_on(std::this_thread::get_id()));
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
}

// Only the exact name retry_connect is handled. A different case, surrounding spaces, a prefix, an
// empty name or a trailing NUL byte each give an outer answer that holds no value, and nothing is
// probed.
TEST(Dispatcher, GivesBackEveryOtherName) {
  ShellFixture f;
  f.start();
  for (const std::string& name :
       std::vector<std::string>{"Retry_connect", "retry_connect ", " retry_connect", "retry", "",
                                "RETRY_CONNECT", std::string("retry_connect\0", 14)}) {
    const auto answer = f.app.call_command("main", name);
    ASSERT_TRUE(answer.has_value()) << name;
    EXPECT_FALSE(answer->has_value()) << name;
  }
  EXPECT_TRUE(f.probe->probed().empty());
}

// Three calls dispatched while the gate is closed each return at once. The worker runs their
// probes one at a time, so only one waits, and the answers arrive in call order.
TEST(Dispatcher, CallsAreAnsweredOneAfterAnotherInOrder) {
  ShellFixture f;
  f.start();
  f.probe->close_gate();
  std::mutex mutex;
  std::vector<std::pair<int, nlohmann::json>> answers;
  for (int i = 0; i < 3; ++i) {
    // The mutex guards answers, which are filled from another thread; value_or(nullptr) turns an
    // error answer into null so that it fails the comparison.
    shell::Answer answer([&, i](std::expected<nlohmann::json, std::string> value) {
      std::lock_guard lock(mutex);
      answers.emplace_back(i, value.value_or(nullptr));
    });
    // The dispatcher returns at once: the UI thread never waits for the probe.
    ASSERT_TRUE(dispatch_shell_command(shell::CommandCall{
        "retry_connect", "main", "main", f.handle(), nullptr, nlohmann::json::array(), answer}));
  }
  f.run_until([&] { return f.probe->waiting() == 1; });
  EXPECT_EQ(f.probe->probed().size(), 1u);  // the others wait their turn
  f.probe->open_gate();
  f.run_until([&] {
    std::lock_guard lock(mutex);
    return answers.size() == 3;
  });
  EXPECT_EQ(answers,
            (std::vector<std::pair<int, nlohmann::json>>{{0, true}, {1, true}, {2, true}}));
}

}  // namespace
}  // namespace kelvorin
