#include "lib/main_window/load_failure_recovery.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "lib/connectivity/network_return.h"
#include "lib/connectivity/probe_worker.h"
#include "lib/connectivity/retry_command.h"
#include "lib/sign_in/sign_in_handover.h"
#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using shell::LoadFailureCause;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

constexpr std::string_view OFFLINE = "kelvorin-shell://localhost/offline.html";
constexpr std::string_view REFUSED = "Could not connect to 127.0.0.1: Connection refused";
constexpr std::string_view SIGN_IN = "http://127.0.0.1:9/auth/callback?code=1";

// Window "main" on a page of the web application, as after a remote navigation.
void on_page(ShellFixture& f, std::string_view url) {
  f.start();
  (void)f.handle().get_window("main")->navigate(*url::Url::parse(url));
  f.app.clear_operations();
}

std::optional<std::string> slot_of(const shell::AppHandle& app) {
  return *app.try_state<PendingAuthNavigation>()->slot.lock();
}

TEST(MainLoadFailure, WhichFailuresShowTheOfflinePage) {
  const std::string offline_line = ", showing bundled offline screen";
  struct Case {
    std::string_view url;
    LoadFailureCause cause;
    std::string_view reason;
    bool offline;       // the window goes to the offline page
    Lines log;          // the log's lines
    Lines opened = {};  // what reached the default handler
  } cases[] = {
      {"http://127.0.0.1:9/next?code=1#f",
       LoadFailureCause::NoPage,
       REFUSED,
       true,
       {"load_failed: http://127.0.0.1:9/next?[redacted] (" + std::string(REFUSED) + ")" +
        offline_line}},
      // The application's host family, whatever the loopback name or scheme.
      {"https://localhost:9/",
       LoadFailureCause::NoPage,
       "untrusted TLS certificate (signed by an unknown authority)",
       true,
       {"load_failed: https://localhost:9/ (untrusted TLS certificate (signed by an unknown "
        "authority))" +
        offline_line}},
      // An engine text that quoted the address would not carry its query into the log.
      {"http://127.0.0.1:9/a?code=1",
       LoadFailureCause::NoPage,
       "Cannot load http://127.0.0.1:9/a?code=1 now",
       true,
       {"load_failed: http://127.0.0.1:9/a?[redacted] (Cannot load "
        "http://127.0.0.1:9/a?[redacted] now)" +
        offline_line}},
      // Not the application: the line only, the page stays.
      {"kelvorin-shell://localhost/missing.html",
       LoadFailureCause::NoPage,
       "gone",
       false,
       {"load_failed: kelvorin-shell://localhost/missing.html (gone)"}},
      // Stopped by the shell or a newer load, or declined by the engine: nothing at all.
      {"http://127.0.0.1:9/next", LoadFailureCause::Stopped, "Load request cancelled", false, {}},
      {"http://127.0.0.1:9/next",
       LoadFailureCause::Declined,
       "Frame load was interrupted",
       false,
       {}},
      // A refused address is handed on as before, never the offline page.
      {"https://elsewhere.example/x",
       LoadFailureCause::NoPage,
       REFUSED,
       false,
       {},
       {"https://elsewhere.example/x"}},
      {"https://elsewhere.example/x", LoadFailureCause::Stopped, "cancelled", false, {}},
  };
  for (const auto& c : cases) {
    ShellFixture f;
    on_page(f, "http://127.0.0.1:9/app");
    // The engine's error page stays away from what was told or handed on.
    EXPECT_EQ(f.app.load_failed("main", c.url, c.cause, c.reason),
              !c.log.empty() || !c.opened.empty())
        << c.url;
    EXPECT_EQ(f.operations(), c.offline ? Operations{navigate_op(OFFLINE)} : Operations{}) << c.url;
    EXPECT_EQ(f.log(), c.log) << c.url;
    EXPECT_EQ(f.opened_urls(), c.opened) << c.url;
  }
}

TEST(MainLoadFailure, TheOfflinePagesRetryGoesToTheBaseUrlOnceItAnswers) {
  ShellFixture f;
  on_page(f, "http://127.0.0.1:9/app");
  f.app.load_failed("main", "http://127.0.0.1:9/next", LoadFailureCause::NoPage, REFUSED);
  f.probe->reachable = false;
  EXPECT_EQ(f.app.call_command("main", std::string(RETRY_CONNECT_COMMAND)), nlohmann::json(false));
  f.probe->reachable = true;
  f.app.clear_operations();
  EXPECT_EQ(f.app.call_command("main", std::string(RETRY_CONNECT_COMMAND)), nlohmann::json(true));
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op("http://127.0.0.1:9/")}));
}

// A sign-in link whose load fails waits for the retry, however many retries fail first;
// a newer link replaces it, and a failure of anything else keeps nothing.
TEST(MainLoadFailure, AFailedSignInLinkWaitsForTheRetryAndTheNewestWins) {
  const std::string newer = "http://127.0.0.1:9/auth/callback?code=2";
  struct Case {
    const char* name;
    std::vector<std::string> links;  // sign-in links handed over, in order
    std::string failed;              // then this load fails
    std::optional<std::string> kept;
  } cases[] = {
      {"the link itself", {std::string(SIGN_IN)}, std::string(SIGN_IN), std::string(SIGN_IN)},
      {"another page", {std::string(SIGN_IN)}, "http://127.0.0.1:9/home", std::nullopt},
      {"an older link", {std::string(SIGN_IN), newer}, std::string(SIGN_IN), std::nullopt},
      {"the newer link", {std::string(SIGN_IN), newer}, newer, newer},
  };
  for (const auto& c : cases) {
    ShellFixture f;
    on_page(f, "http://127.0.0.1:9/app");
    for (const auto& link : c.links) focus_and_navigate(f.handle(), link);
    f.app.load_failed("main", c.failed, LoadFailureCause::NoPage, REFUSED);
    EXPECT_EQ(slot_of(f.handle()), c.kept) << c.name;
    EXPECT_EQ(f.log().back().ends_with("; the sign-in link waits for the retry"),
              c.kept.has_value())
        << c.name;

    f.probe->reachable = false;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(f.app.call_command("main", std::string(RETRY_CONNECT_COMMAND)),
                nlohmann::json(false));
    }
    EXPECT_EQ(slot_of(f.handle()), c.kept) << c.name;
    f.probe->reachable = true;
    f.app.clear_operations();
    EXPECT_EQ(f.app.call_command("main", std::string(RETRY_CONNECT_COMMAND)), nlohmann::json(true));
    EXPECT_EQ(f.operations(),
              (Operations{focus_op(), navigate_op(c.kept.value_or("http://127.0.0.1:9/"))}))
        << c.name;
    EXPECT_EQ(slot_of(f.handle()), std::nullopt) << c.name;
    // Once taken it is gone: the same page failing again keeps nothing.
    f.app.load_failed("main", c.failed, LoadFailureCause::NoPage, REFUSED);
    EXPECT_EQ(slot_of(f.handle()), std::nullopt) << c.name;
  }
}

// A retry already probing when the sign-in link's load fails still takes the link: the
// target is taken in the step that moves the window.
TEST(MainLoadFailure, ARetryProbingWhenTheLinkFailsTakesTheLink) {
  ShellFixture f;
  on_page(f, "http://127.0.0.1:9/app");
  focus_and_navigate(f.handle(), SIGN_IN);
  f.probe->close_gate();
  const std::uint64_t seen = sign_in_navigations(f.handle());
  auto retried = std::async(std::launch::async, [&] { return retry_connect(f.handle(), seen); });
  f.run_until([&] { return f.probe->waiting() == 1; });
  f.app.load_failed("main", SIGN_IN, LoadFailureCause::NoPage, REFUSED);
  f.app.clear_operations();
  f.probe->open_gate();
  f.run_until(
      [&] { return retried.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  EXPECT_TRUE(retried.get());
  EXPECT_EQ(f.probe->probed().back(), TEST_BASE);
  EXPECT_EQ(f.operations(), (Operations{focus_op(), navigate_op(SIGN_IN)}));
  EXPECT_EQ(slot_of(f.handle()), std::nullopt);
}

TEST(NetworkReturn, RetriesAtOnceOnlyWhileTheOfflinePageShows) {
  struct Case {
    const char* name;
    std::string_view shown;
    bool reachable;
    Operations moved;
  } cases[] = {
      {"offline, server back", OFFLINE, true, {focus_op(), navigate_op("http://127.0.0.1:9/")}},
      {"offline, server still away", OFFLINE, false, {}},
      {"the application", "http://127.0.0.1:9/app", true, {}},
      {"the splash page", "kelvorin-shell://localhost/splash.html", true, {}},
      {"another built-in page", "kelvorin-shell://localhost/offline.html.bak", true, {}},
  };
  for (const auto& c : cases) {
    ShellFixture f;
    on_page(f, c.shown);
    f.probe->reachable = c.reachable;
    f.app.send(shell::run_event::NetworkAvailable{});
    f.drain_probe_worker();
    EXPECT_EQ(f.operations(), c.moved) << c.name;
    const bool retried = c.shown == OFFLINE;
    EXPECT_EQ(f.probe->probed().size(), retried ? 1u : 0u) << c.name;
    EXPECT_EQ(f.log().empty() ? "" : f.log().front(),
              retried ? "network_monitor: network available, retrying now" : "")
        << c.name;
  }
}

// Reports that come while the monitor's retry waits for the worker add none; one after it
// has begun asks again. A sign-in link made meanwhile is not undone.
TEST(NetworkReturn, ABurstOfReportsRetriesOnceAndASignInMadeMeanwhileStays) {
  ShellFixture f;
  on_page(f, OFFLINE);
  std::promise<void> release;
  auto held = release.get_future().share();
  run_on_probe_worker(f.handle(), [held] { held.wait(); });
  for (int i = 0; i < 3; ++i) f.app.send(shell::run_event::NetworkAvailable{});
  focus_and_navigate(f.handle(), SIGN_IN);
  f.app.clear_operations();
  release.set_value();
  f.drain_probe_worker();
  EXPECT_EQ(f.probe->probed().size(), 1u);
  EXPECT_TRUE(f.operations().empty());  // the sign-in link came after the report
  EXPECT_EQ(std::ranges::count(f.log(), std::string("network_monitor: network available, "
                                                    "retrying now")),
            1);
}

}  // namespace
}  // namespace kelvorin
