// Whole launches of an application with the plug-in: each launch is a driver process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "test_support.h"

namespace kelvorin::shell {
namespace {

using testing::Driver;

class SingleInstancePluginProcess : public testing::RuntimeDirTest {
 protected:
  std::unique_ptr<Driver> start(const std::vector<std::string>& args) {
    return start_in(m_work_dir, args);
  }
  std::unique_ptr<Driver> start_in(const std::string& cwd, const std::vector<std::string>& args) {
    return std::make_unique<Driver>(testing::launch_args("example.kelvorin.desktop", args), cwd,
                                    m_root);
  }
  // Starts a launch that becomes the running instance and waits until its setup ran.
  std::unique_ptr<Driver> start_running() {
    auto driver = start({"first"});
    EXPECT_TRUE(driver->wait_for_line("setup")) << driver->out() << driver->err();
    return driver;
  }
  // A later launch ends with 0 having built nothing: no "primary", no "setup".
  static ::testing::AssertionResult ended_as_later_launch(Driver& driver) {
    if (!driver.exits_zero() || !driver.out().empty()) {
      return ::testing::AssertionFailure() << "out: " << driver.out() << " err: " << driver.err();
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(SingleInstancePluginProcess, ALaterLaunchEndsWithZeroAndReachesTheCallback) {
  auto running = start_running();
  const std::string cwd = m_work_dir + "/a folder";
  ASSERT_EQ(::mkdir(cwd.c_str(), 0755), 0);

  auto later = start_in(cwd, {"kelvorin://auth/callback?code=1", "--flag"});
  ASSERT_TRUE(ended_as_later_launch(*later));
  ASSERT_TRUE(testing::wait_until([&] { return running->launches().size() == 1; }));
  EXPECT_EQ(running->launches()[0],
            (Launch{{Driver::program(), "kelvorin://auth/callback?code=1", "--flag"}, cwd}));
  EXPECT_TRUE(running->running());
}

// A terminal, a service or an ssh session has no display: the launch is handed over
// before anything would look for one.
TEST_F(SingleInstancePluginProcess, ALaterLaunchWithoutADisplayIsHandedOver) {
  auto running = start_running();
  std::vector<std::pair<std::string, std::string>> unset;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (const char* value = std::getenv(name)) unset.emplace_back(name, value);
    ::unsetenv(name);
  }
  auto later = start({"kelvorin://auth/callback?code=2"});
  for (const auto& [name, value] : unset) ::setenv(name.c_str(), value.c_str(), 1);

  ASSERT_TRUE(ended_as_later_launch(*later));
  ASSERT_TRUE(testing::wait_until([&] { return running->launches().size() == 1; }));
  EXPECT_EQ(running->launches()[0].args.at(1), "kelvorin://auth/callback?code=2");
}

// Arguments beyond what a message holds cannot reach the running instance; the launch
// says so and ends without a second instance.
TEST_F(SingleInstancePluginProcess, ALaunchTooLargeToHandOverEndsNonZeroHavingBuiltNothing) {
  auto running = start_running();
  // A process argument may hold 128 KiB at most; nine of 120 000 bytes pass 1 MiB.
  std::vector<std::string> huge(9, std::string(120000, 'a'));
  auto later = start(huge);
  const auto status = later->wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0) << *status;
  EXPECT_EQ(later->out(), "") << "nothing was built";
  EXPECT_NE(later->err().find("an instance is running"), std::string::npos) << later->err();

  ASSERT_TRUE(ended_as_later_launch(*start({"after"})));
  ASSERT_TRUE(testing::wait_until([&] { return running->launches().size() == 1; }));
  EXPECT_EQ(running->launches()[0].args.at(1), "after");
}

TEST_F(SingleInstancePluginProcess, TenLaunchesAtOnceLeaveOneInstanceAndDeliverEachOnce) {
  std::vector<std::unique_ptr<Driver>> launches;
  for (int i = 0; i < 10; ++i) launches.push_back(start({"launch-" + std::to_string(i)}));

  Driver* running = nullptr;
  std::map<std::string, int> seen;
  for (int i = 0; i < 10; ++i) {
    Driver& launch = *launches[i];
    // A later launch ends; the running one prints "primary" (perhaps after a launch that
    // reached it first) and stays.
    auto is_running = [&] { return std::ranges::count(launch.lines(), "primary") == 1; };
    ASSERT_TRUE(testing::wait_until([&] { return is_running() || !launch.running(); }));
    if (is_running()) {
      ASSERT_EQ(running, nullptr) << "a second running instance";
      running = &launch;
      ++seen["launch-" + std::to_string(i)];
    } else {
      ASSERT_TRUE(ended_as_later_launch(launch));
    }
  }
  ASSERT_NE(running, nullptr);

  // Every other launch has ended, so once this one arrives nothing is still on its way.
  ASSERT_TRUE(ended_as_later_launch(*start({"sentinel"})));
  ASSERT_TRUE(testing::wait_until([&] {
    auto received = running->launches();
    return !received.empty() && received.back().args.at(1) == "sentinel";
  }));
  for (const auto& launch : running->launches()) {
    ASSERT_EQ(launch.args.size(), 2u);
    ++seen[launch.args[1]];
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seen["launch-" + std::to_string(i)], 1) << i;
  EXPECT_EQ(seen.size(), 11u);
}

TEST_F(SingleInstancePluginProcess, ALaunchAfterKillNineOfTheRunningInstanceRunsItself) {
  auto crashed = start_running();
  crashed->kill(SIGKILL);
  ASSERT_TRUE(crashed->wait_exit().has_value());

  auto next = start_running();
  EXPECT_TRUE(next->running());
  ASSERT_TRUE(ended_as_later_launch(*start({"kelvorin://auth"})));
  ASSERT_TRUE(testing::wait_until([&] { return next->launches().size() == 1; }));
  EXPECT_EQ(next->launches()[0].args.at(1), "kelvorin://auth");
}

}  // namespace
}  // namespace kelvorin::shell
