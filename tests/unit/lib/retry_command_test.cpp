/*
 * Tests retry_connect directly and through the shell command dispatcher. It probes the resolved
 * target, a waiting sign-in target first, and on success it focuses and navigates window "main"
 * every time it is called. On failure it leaves the slot, the started flag, the window and the log
 * as they were. The dispatcher answers retry_connect from the probe worker in call order and hands
 * back any other name.
 */
#include "lib/connectivity/retry_command.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>

#include "shell_fixture.h"

namespace kelvorin {
namespace {

using namespace testing_support;
using Operations = shell::testing::TestApp::Operations;
using Lines = std::vector<std::string>;

// Two successful retries give two focus-and-navigate pairs and two navigate_window lines.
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

// Each failed retry probes the sign-in target again, yet keeps it in the slot.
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

// The waiting target is navigated to in place of the base URL.
TEST(RetryConnect, AWaitingTargetGoesFirstWhenReachable) {
  ShellFixture f;
  f.start();
  deposit(f.handle(), "http://127.0.0.1:9/auth/callback?code=1");
  EXPECT_TRUE(retry_connect(f.handle()));
  EXPECT_EQ(f.operations(),
            (Operations{focus_op(), navigate_op("http://127.0.0.1:9/auth/callback?code=1")}));
}

// The closed window is found only after the probe, so one probe is counted although the answer is
// false.
TEST(RetryConnect, WithoutWindowAnswersFalseAfterTheProbe) {
  ShellFixture f;
  f.start();
  f.app.close_window("main");
  EXPECT_FALSE(retry_connect(f.handle()));
  EXPECT_EQ(f.probe->probed().size(), 1u);
  EXPECT_FALSE(started(f.handle()));
}

// The JSON answer follows the probe's reachable flag, and an unused argument object changes
// nothing.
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

// Names that differ by case, spaces, length or an embedded NUL are not taken: the outer optional
// is set but holds no answer.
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

// With the probe held, all three dispatches still return. One probe waits while the rest queue
// behind it, and then the answers come for 0, 1 and 2.
TEST(Dispatcher, CallsAreAnsweredOneAfterAnotherInOrder) {
  ShellFixture f;
  f.start();
  f.probe->close_gate();
  std::mutex mutex;
  std::vector<std::pair<int, nlohmann::json>> answers;
  for (int i = 0; i < 3; ++i) {
    // Answers may arrive on the worker thread, so a mutex guards the vector.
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
