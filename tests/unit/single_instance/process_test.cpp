// Whole launches: each launch is a driver process (driver.cpp), as the program would be.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>

#include "test_support.h"
#include "window_shell/plugins/single_instance/launch.h"
#include "window_shell/plugins/single_instance/launch_message.h"

namespace kelvorin::shell {
namespace {

using testing::Driver;
using testing::launch_args;

constexpr uid_t NOBODY = 65534;

class SingleInstanceProcess : public testing::RuntimeDirTest {
 protected:
  std::unique_ptr<Driver> start(const std::vector<std::string>& args,
                                const std::vector<std::string>& options = {}) {
    return start_in(m_work_dir, args, options);
  }

  std::unique_ptr<Driver> start_in(const std::string& cwd, const std::vector<std::string>& args,
                                   const std::vector<std::string>& options = {}) {
    return std::make_unique<Driver>(launch_args("app", args, options), cwd, m_root);
  }

  // Starts the running instance and waits until it listens.
  std::unique_ptr<Driver> start_primary(const std::vector<std::string>& options = {}) {
    auto driver = start({"first"}, options);
    EXPECT_TRUE(driver->wait_for_line("primary")) << driver->out() << driver->err();
    return driver;
  }

  // Runs one later launch to its end; true when it was forwarded and ended with 0.
  ::testing::AssertionResult forwards(const std::vector<std::string>& args) {
    auto driver = start(args);
    if (!driver->exits_zero() || driver->lines() != std::vector<std::string>{"forwarded"}) {
      return ::testing::AssertionFailure() << "out: " << driver->out() << " err: " << driver->err();
    }
    return ::testing::AssertionSuccess();
  }

  // Sends raw bytes to the socket from a driver, as another user when `uid` is given;
  // returns what the driver saw: "ack" or "closed".
  std::string send_raw(std::string_view bytes, std::optional<uid_t> uid = std::nullopt) {
    std::string file = m_root + "/raw-" + std::to_string(m_raw_count++);
    testing::write_file(file, bytes);
    std::vector<std::string> args{"send-raw"};
    if (uid) args.insert(args.end(), {"--as-uid", std::to_string(*uid)});
    args.insert(args.end(), {socket_path(), file});
    Driver sender(args, m_work_dir, m_root);
    EXPECT_TRUE(sender.exits_zero()) << sender.err();
    auto lines = sender.lines();
    return lines.empty() ? "" : lines.back();
  }

  std::string socket_path() const { return m_runtime_dir + "/app.sock"; }

  // Lets another user reach the socket, so that only its credentials can keep it out.
  void open_to_others(mode_t folder_mode) {
    ASSERT_EQ(::chmod(m_root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_runtime_dir.c_str(), folder_mode), 0);
    if (::access(socket_path().c_str(), F_OK) == 0) {
      ASSERT_EQ(::chmod(socket_path().c_str(), 0666), 0);
    }
  }

 private:
  int m_raw_count = 0;
};

std::string valid_message(const std::vector<std::string>& args) {
  return *encode_launch(Launch{args, "/"});
}

TEST_F(SingleInstanceProcess, SecondLaunchHandsOverArgumentsAndWorkingDirectoryAndExitsZero) {
  auto primary = start_primary();
  std::string cwd = m_work_dir + "/some folder";
  ASSERT_EQ(::mkdir(cwd.c_str(), 0755), 0);

  auto second = start_in(cwd, {"kelvorin://auth/callback?code=1", "--flag", ""});
  ASSERT_TRUE(second->exits_zero()) << second->err();
  EXPECT_EQ(second->lines(), std::vector<std::string>{"forwarded"});

  ASSERT_TRUE(testing::wait_until([&] { return primary->launches().size() == 1; }));
  EXPECT_EQ(primary->launches()[0],
            (Launch{{Driver::program(), "kelvorin://auth/callback?code=1", "--flag", ""}, cwd}));
  EXPECT_TRUE(primary->running());
}

TEST_F(SingleInstanceProcess, ArgumentsThatAreNotUtf8ArriveWithReplacementCharacters) {
  auto primary = start_primary();
  std::string cwd = m_work_dir + "/dir\xFF";
  ASSERT_EQ(::mkdir(cwd.c_str(), 0755), 0);

  ASSERT_TRUE(start_in(cwd, {"a\xFFz", "\xE2\x82", "caf\xC3\xA9"})->exits_zero());
  ASSERT_TRUE(testing::wait_until([&] { return primary->launches().size() == 1; }));
  EXPECT_EQ(primary->launches()[0],
            (Launch{{Driver::program(), "a\xEF\xBF\xBDz", "\xEF\xBF\xBD", "caf\xC3\xA9"},
                    m_work_dir + "/dir\xEF\xBF\xBD"}));
}

// Ten launches at once, with and without an instance already running: one instance in the
// end, and every launch's arguments reach it exactly once.
class SimultaneousLaunches : public SingleInstanceProcess,
                             public ::testing::WithParamInterface<bool> {};

TEST_P(SimultaneousLaunches, LeaveOneInstanceAndDeliverEveryLaunchOnce) {
  bool already_running = GetParam();
  std::unique_ptr<Driver> running;
  if (already_running) running = start_primary();

  std::vector<std::unique_ptr<Driver>> launches;
  for (int i = 0; i < 10; ++i) launches.push_back(start({"launch-" + std::to_string(i)}));

  Driver* primary = running.get();
  std::map<std::string, int> seen;
  for (int i = 0; i < 10; ++i) {
    auto& launch = launches[i];
    std::string marker = "launch-" + std::to_string(i);
    // The running instance may print a received launch before its own "primary" line.
    auto outcome = [&] {
      for (const auto& line : launch->lines()) {
        if (line == "primary" || line == "forwarded") return line;
      }
      return std::string();
    };
    ASSERT_TRUE(testing::wait_until([&] { return !outcome().empty(); })) << launch->err();
    if (outcome() == "primary") {
      ASSERT_EQ(primary, nullptr) << "a second running instance";
      primary = launch.get();
      ++seen[marker];
    } else {
      ASSERT_TRUE(launch->exits_zero()) << launch->err();
      EXPECT_EQ(launch->lines(), std::vector<std::string>{"forwarded"});
    }
  }
  ASSERT_NE(primary, nullptr);

  // Every forwarded launch has ended, so once this last one arrives, nothing sent before
  // it is still on its way.
  ASSERT_TRUE(forwards({"sentinel"}));
  ASSERT_TRUE(testing::wait_until([&] {
    auto received = primary->launches();
    return !received.empty() && received.back().args.at(1) == "sentinel";
  }));
  for (const auto& launch : primary->launches()) {
    ASSERT_EQ(launch.args.size(), 2u);
    ++seen[launch.args[1]];
  }
  for (int i = 0; i < 10; ++i) EXPECT_EQ(seen["launch-" + std::to_string(i)], 1) << i;
  EXPECT_EQ(seen.size(), 11u);
}

INSTANTIATE_TEST_SUITE_P(Cases, SimultaneousLaunches, ::testing::Values(false, true),
                         [](const auto& info) {
                           return std::string(info.param ? "WithInstanceRunning" : "FromNothing");
                         });

TEST_F(SingleInstanceProcess, ALaunchAfterKillNineTakesOverTheLeftSocket) {
  auto crashed = start_primary();
  crashed->kill(SIGKILL);
  ASSERT_TRUE(crashed->wait_exit());
  struct stat info {};
  ASSERT_EQ(::lstat(socket_path().c_str(), &info), 0) << "the crash should leave the socket";

  auto next = start({"next"});
  ASSERT_TRUE(next->wait_for_line("primary")) << next->err();
  ASSERT_TRUE(forwards({"after"}));
  ASSERT_TRUE(testing::wait_until([&] { return next->launches().size() == 1; }));
  EXPECT_EQ(next->launches()[0].args.at(1), "after");
}

TEST_F(SingleInstanceProcess, AStoppedInstanceRemovesItsSocket) {
  auto primary = start_primary();
  primary->kill(SIGTERM);
  ASSERT_TRUE(primary->exits_zero());
  EXPECT_EQ(primary->lines().back(), "stopped");
  EXPECT_NE(::access(socket_path().c_str(), F_OK), 0);
}

struct BadMessage {
  const char* name;
  std::string bytes;
};

void PrintTo(const BadMessage& value, std::ostream* out) { *out << value.name; }

// Each is dropped with its connection, without an acknowledgement, and the running
// instance goes on taking launches.
class BadMessages : public SingleInstanceProcess,
                    public ::testing::WithParamInterface<BadMessage> {};

TEST_P(BadMessages, AreDroppedAndTheNextLaunchStillArrives) {
  auto primary = start_primary({"--receive-timeout-ms", "500"});
  EXPECT_EQ(send_raw(GetParam().bytes), "closed");
  ASSERT_TRUE(forwards({"next"}));
  ASSERT_TRUE(testing::wait_until([&] { return primary->launches().size() == 1; }));
  EXPECT_EQ(primary->launches()[0].args.at(1), "next");
}

std::string with_header(std::uint32_t length, std::string_view body) {
  std::string out(MESSAGE_MAGIC);
  for (std::uint32_t value : {MESSAGE_VERSION, length}) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
  }
  return out + std::string(body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadMessages,
    ::testing::Values(
        BadMessage{"empty", ""}, BadMessage{"wrong_magic", "XXXX" + valid_message({"x"}).substr(4)},
        BadMessage{"wrong_version", valid_message({"x"}).replace(4, 1, "\x07")},
        BadMessage{"header_only_then_silence", valid_message({"x"}).substr(0, 12)},
        BadMessage{"cut_short", valid_message({"abcdef"}).substr(0, 20)},
        BadMessage{"inner_length_lies", with_header(8, std::string("\x01\0\0\0\xFF\0\0\0", 8))},
        // The header announces more than the limit; the body follows in full.
        BadMessage{"oversized", with_header(static_cast<std::uint32_t>(MAX_MESSAGE_BYTES),
                                            std::string(MAX_MESSAGE_BYTES, 'a'))},
        BadMessage{"oversized_length_only", with_header(0xFFFFFFFF, "")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleInstanceProcess, AValidRawMessageIsAcknowledged) {
  // The counterpart of BadMessages: the same path with a good message does get through.
  auto primary = start_primary();
  EXPECT_EQ(send_raw(valid_message({"raw", "x"})), "ack");
  ASSERT_TRUE(testing::wait_until([&] { return primary->launches().size() == 1; }));
  EXPECT_EQ(primary->launches()[0], (Launch{{"raw", "x"}, "/"}));
}

TEST_F(SingleInstanceProcess, AnotherUsersMessageIsRefusedAndTheNextLaunchStillArrives) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  auto primary = start_primary();
  open_to_others(0711);

  EXPECT_EQ(send_raw(valid_message({"foreign"}), NOBODY), "closed");
  ASSERT_TRUE(forwards({"next"}));
  ASSERT_TRUE(testing::wait_until([&] { return primary->launches().size() == 1; }));
  EXPECT_EQ(primary->launches()[0].args.at(1), "next");
}

TEST_F(SingleInstanceProcess, ALaunchSendsNothingToAnotherUsersListenerAndTakesItsPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  open_to_others(0777);
  Driver foreign({"listen-raw", "--as-uid", std::to_string(NOBODY), socket_path()}, m_work_dir,
                 m_root);
  ASSERT_TRUE(foreign.wait_for_line("listening")) << foreign.err();

  auto launch = start({"secret-code"});
  ASSERT_TRUE(launch->wait_for_line("primary")) << launch->err();
  // The launch did connect, found another user and closed without a byte.
  ASSERT_TRUE(foreign.wait_for_line("received 0")) << foreign.out();
  ASSERT_TRUE(forwards({"next"}));
  ASSERT_TRUE(testing::wait_until([&] { return launch->launches().size() == 1; }));
}

TEST_F(SingleInstanceProcess, AFailingCallbackEndsOnlyTheReceiver) {
  auto failing = start_primary({"--throw-on", "boom"});
  ASSERT_TRUE(forwards({"boom"}));
  ASSERT_TRUE(testing::wait_until([&] {
    return failing->err() == "launch handler failed: boom\n";
  })) << failing->err();

  // The program runs on, and a later launch does not wait for it: it starts on its own.
  auto later = start({"later"});
  ASSERT_TRUE(later->wait_for_line("primary")) << later->err();
  EXPECT_TRUE(failing->running());
  ASSERT_TRUE(forwards({"to-later"}));
  ASSERT_TRUE(testing::wait_until([&] { return later->launches().size() == 1; }));
  EXPECT_TRUE(failing->launches().empty());
}

}  // namespace
}  // namespace kelvorin::shell
