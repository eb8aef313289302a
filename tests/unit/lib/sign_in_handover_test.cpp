#include "lib/sign_in/sign_in_handover.h"

#include <gtest/gtest.h>

#include <thread>

#include "lib/connectivity/remote_navigation.h"
#include "lib/connectivity/retry_command.h"
#include "shell_fixture.h"
#include "window_shell/fatal_error.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

constexpr std::string_view TARGET = "http://127.0.0.1:9/auth/callback?code=1";

TEST(FocusAndNavigate, TakesTheWindowStraightToTheTarget) {
  ShellFixture f;
  f.start();
  focus_and_navigate(f.handle(), TARGET);
  focus_and_navigate(f.handle(), TARGET);  // no duplicate filter here
  EXPECT_EQ(f.operations(),
            (Operations{focus_op(), navigate_op(TARGET), focus_op(), navigate_op(TARGET)}));
  const std::string navigating =
      "focus_and_navigate: navigating live webview -> http://127.0.0.1:9/auth/callback?[redacted]";
  const std::string ok = "navigate_window: ok -> http://127.0.0.1:9/auth/callback?[redacted]";
  EXPECT_EQ(f.log(), (Lines{navigating, ok, navigating, ok}));
  EXPECT_TRUE(started(f.handle()));
  EXPECT_EQ(slot_of(f.handle()), std::nullopt);
  EXPECT_TRUE(f.probe->probed().empty());

  // The splash road no longer starts.
  f.app.page_load("main", "kelvorin-shell://localhost/splash.html", shell::PageLoadKind::Finished);
  f.drain_probe_worker();
  EXPECT_EQ(f.operations().size(), 4u);
}

TEST(FocusAndNavigate, BeforeTheSetupStepNothingHappens) {
  ShellFixture f;
  focus_and_navigate(f.handle(), TARGET);
  EXPECT_TRUE(f.operations().empty());
  EXPECT_TRUE(f.log().empty());
}

TEST(FocusAndNavigate, AnInvalidTargetIsLoggedThenRefusedByNavigateWindow) {
  ShellFixture f;
  f.start();
  focus_and_navigate(f.handle(), "");
  EXPECT_EQ(f.operations(), (Operations{focus_op()}));
  EXPECT_EQ(f.log(), (Lines{"focus_and_navigate: navigating live webview -> ",
                            "navigate_window: invalid url "}));
}

TEST(FocusAndNavigate, AFailedFocusIsIgnored) {
  ShellFixture f;
  f.start();
  f.app.fail("focus", "main", shell::Error("no"));
  focus_and_navigate(f.handle(), TARGET);
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op(TARGET)}));
}

TEST(FocusAndNavigate, APoisonedSlotIsFatalAtTheDeposit) {
  ShellFixture f;
  f.start();
  poison(f.handle().try_state<PendingAuthNavigation>()->slot);
  EXPECT_EQ(fatal_error_of([&] { focus_and_navigate(f.handle(), TARGET); }),
            "pending auth navigation lock: poisoned lock: another task failed inside");
  EXPECT_TRUE(f.operations().empty());
}

// A hand-over between the registration of the states and the window's build keeps its
// target for the remote navigation that starts once the splash page has loaded.
TEST(FocusAndNavigate, BeforeTheWindowExistsTheTargetWaitsForTheSplashRoad) {
  ShellFixture f;
  f.handle().manage<PendingAuthNavigation>();
  f.handle().manage<RemoteNavigationStarted>();
  focus_and_navigate(f.handle(), TARGET);
  EXPECT_EQ(slot_of(f.handle()), TARGET);
  EXPECT_FALSE(started(f.handle()));
  EXPECT_TRUE(f.log().empty());

  f.start();
  f.app.page_load("main", "kelvorin-shell://localhost/splash.html", shell::PageLoadKind::Finished);
  f.run_until([&] { return f.operations().size() == 2; });
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op(TARGET)}));
  EXPECT_EQ(f.probe->probed(), Lines{std::string(TARGET)});
}

// Once the window exists it takes sign-in targets itself: one that waited for it is
// superseded, and no later retry goes back to it.
TEST(FocusAndNavigate, ATargetThatWaitedIsSupersededOnceTheWindowTakesTargets) {
  const std::string waited = "http://127.0.0.1:9/auth/callback?old";
  ShellFixture f;
  f.handle().manage<PendingAuthNavigation>();
  f.handle().manage<RemoteNavigationStarted>();
  focus_and_navigate(f.handle(), waited);
  f.start();
  focus_and_navigate(f.handle(), TARGET);
  EXPECT_EQ(slot_of(f.handle()), std::nullopt);
  EXPECT_TRUE(started(f.handle()));
  EXPECT_EQ(resolve_remote_target(f.handle()), TEST_BASE);
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op(TARGET)}));
}

// Runs `work` on other threads while the test thread serves the UI queue.
void run_beside_ui(ShellFixture& f, std::vector<std::function<void()>> work) {
  std::atomic<std::size_t> done{0};
  std::vector<std::thread> threads;
  for (auto& job : work) {
    threads.emplace_back([&, job = std::move(job)] {
      job();
      ++done;
    });
  }
  f.run_until([&] { return done.load() == threads.size(); });
  for (auto& t : threads) t.join();
}

// The URLs window "main" was sent to, in order.
std::vector<std::string> navigated_urls(const ShellFixture& f) {
  std::vector<std::string> navigated;
  for (const auto& op : f.operations()) {
    if (op.at(0) == "navigate") navigated.push_back(op.at(2));
  }
  return navigated;
}

// With the window there the sign-in target never passes through the slot: a remote
// navigation resolving its target at the same moment takes the base URL.
TEST(FocusAndNavigateRace, ARemoteTargetResolvedBesideItIsTheBase) {
  for (int iteration = 0; iteration < 300; ++iteration) {
    ShellFixture f;
    f.start();
    std::string resolved;
    run_beside_ui(f, {[&] { focus_and_navigate(f.handle(), TARGET); },
                      [&] { resolved = resolve_remote_target(f.handle()); }});
    ASSERT_EQ(resolved, TEST_BASE) << iteration;
    ASSERT_EQ(f.operations(), (Operations{focus_op(), navigate_op(TARGET)})) << iteration;
    ASSERT_EQ(slot_of(f.handle()), std::nullopt);
    ASSERT_TRUE(started(f.handle()));
  }
}

// The second-launch receiver holds the launch's activation token while it hands over: the
// focus, made on the UI thread, passes it on, and the navigation follows it.
TEST(FocusAndNavigate, FromAnotherThreadTheFocusCarriesTheCallersActivationToken) {
  ShellFixture f;
  f.start();
  run_beside_ui(f, {[&] {
                  f.handle().with_activation_token("launch-token",
                                                   [&] { focus_and_navigate(f.handle(), TARGET); });
                }});
  EXPECT_EQ(f.operations(), (Operations{{"focus", "main", "launch-token"}, navigate_op(TARGET)}));
  EXPECT_EQ(sign_in_navigations(f.handle()), 1u);
}

TEST(FocusAndNavigateRace, TwoHandOversNavigateEachTargetOnce) {
  const std::string a = "http://127.0.0.1:9/auth/callback?a";
  const std::string b = "http://127.0.0.1:9/auth/callback?b";
  for (int iteration = 0; iteration < 300; ++iteration) {
    ShellFixture f;
    f.start();
    run_beside_ui(f, {[&] { focus_and_navigate(f.handle(), a); },
                      [&] { focus_and_navigate(f.handle(), b); }});
    const auto navigated = navigated_urls(f);
    ASSERT_EQ(std::ranges::count(navigated, a), 1) << iteration;
    ASSERT_EQ(std::ranges::count(navigated, b), 1) << iteration;
    const auto lines = std::ranges::count_if(
        f.log(), [](const std::string& l) { return l.starts_with("focus_and_navigate: "); });
    ASSERT_EQ(static_cast<std::size_t>(lines), navigated.size()) << iteration;
    ASSERT_EQ(slot_of(f.handle()), std::nullopt);
  }
}

// The splash road on a thread of its own, and the splash hook that moves the window on the
// UI thread itself once the probe ahead has answered, each against a hand-over on another
// thread (the second-launch receiver's road).
TEST(FocusAndNavigateRace, AgainstTheSplashRoad) {
  for (const bool answer_ahead : {false, true}) {
    for (int iteration = 0; iteration < 300; ++iteration) {
      ShellFixture f(FixtureOptions{.probe_ahead = answer_ahead});
      f.start();
      if (answer_ahead) {
        f.drain_probe_worker();
        f.handle().dispatch_to_ui([&] {
          f.app.page_load("main", "kelvorin-shell://localhost/splash.html",
                          shell::PageLoadKind::Finished);
        });
        run_beside_ui(f, {[&] { focus_and_navigate(f.handle(), TARGET); }});
        f.drain_probe_worker();
      } else {
        run_beside_ui(f, {[&] { focus_and_navigate(f.handle(), TARGET); },
                          [&] { begin_remote_navigation(f.handle()); }});
      }
      // Whoever goes first, the sign-in target is navigated to exactly once, and last.
      const auto navigated = navigated_urls(f);
      ASSERT_EQ(std::ranges::count(navigated, std::string(TARGET)), 1)
          << iteration << (answer_ahead ? ", answer ahead" : "");
      ASSERT_EQ(navigated.back(), TARGET) << iteration;
      ASSERT_EQ(slot_of(f.handle()), std::nullopt);
      ASSERT_TRUE(started(f.handle()));
    }
  }
}

TEST(FocusAndNavigateRace, AgainstARetryTheSignInTargetComesLast) {
  for (int iteration = 0; iteration < 300; ++iteration) {
    ShellFixture f;
    f.start();
    bool answer = false;
    // The page asked before the link came, as the dispatcher counts when the call arrives.
    const std::uint64_t asked = sign_in_navigations(f.handle());
    run_beside_ui(f, {[&] { focus_and_navigate(f.handle(), TARGET); },
                      [&] { answer = retry_connect(f.handle(), asked); }});
    const auto navigated = navigated_urls(f);
    ASSERT_TRUE(answer) << iteration;
    ASSERT_EQ(navigated.back(), TARGET) << iteration;
  }
}

// The window's navigations and scripts from `from` on, without focus requests.
Operations moves_since(const ShellFixture& f, std::size_t from) {
  Operations moves;
  const auto all = f.operations();
  for (std::size_t i = from; i < all.size(); ++i) {
    if (all[i].at(0) != "focus") moves.push_back(all[i]);
  }
  return moves;
}

// A probe that was already waiting when a sign-in link was handed over ends afterwards:
// whatever it answers, the window stays on the sign-in target. For the splash road and
// for retries (one probing, one queued behind it), with the hand-over on the UI thread
// and on another thread (the second-launch receiver's road).
TEST(SignInDuringAProbe, TheWindowStaysOnTheSignInTarget) {
  enum class Road { Splash, Retry };
  for (const Road road : {Road::Splash, Road::Retry}) {
    for (const bool on_ui_thread : {true, false}) {
      for (const bool reachable : {true, false}) {
        SCOPED_TRACE(testing::Message() << (road == Road::Splash ? "splash" : "retry")
                                        << (on_ui_thread ? ", UI thread" : ", other thread")
                                        << (reachable ? ", reachable" : ", unreachable"));
        ShellFixture f;
        f.probe->reachable = reachable;
        f.probe->close_gate();
        f.start();
        std::mutex mutex;
        std::vector<nlohmann::json> answers;
        if (road == Road::Splash) {
          f.app.page_load("main", "kelvorin-shell://localhost/splash.html",
                          shell::PageLoadKind::Finished);
        } else {
          // The offline page is shown: the splash road has run.
          f.handle().try_state<RemoteNavigationStarted>()->started.store(true);
          for (int i = 0; i < 2; ++i) {
            shell::Answer answer([&](std::expected<nlohmann::json, std::string> value) {
              std::lock_guard lock(mutex);
              answers.push_back(value.value_or(nullptr));
            });
            ASSERT_TRUE(dispatch_shell_command(
                shell::CommandCall{"retry_connect", "main", "main", f.handle(), nullptr,
                                   nlohmann::json::array(), answer}));
          }
        }
        f.run_until([&] { return f.probe->waiting() == 1; });

        const std::size_t before = f.operations().size();
        if (on_ui_thread) {
          focus_and_navigate(f.handle(), TARGET);
        } else {
          run_beside_ui(f, {[&] { focus_and_navigate(f.handle(), TARGET); }});
        }
        f.probe->open_gate();
        if (road == Road::Splash) {
          f.drain_probe_worker();
        } else {
          f.run_until([&] {
            std::lock_guard lock(mutex);
            return answers.size() == 2;
          });
          // Reachable: the window has left the offline page, as true tells the page.
          EXPECT_EQ(answers, (std::vector<nlohmann::json>(2, reachable)));
        }

        EXPECT_EQ(moves_since(f, before), (Operations{navigate_op(TARGET)}));
        EXPECT_EQ(f.app.window_url("main"), TARGET);
        for (const auto& line : f.log()) {
          EXPECT_FALSE(line.starts_with("attempt_remote_navigation")) << line;
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvorin
