// The core within one process: two acquires in one process take separate locks, so the
// second one meets the first as a later launch would.

#include "window_shell/plugins/single_instance/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "test_support.h"
#include "window_shell/plugins/single_instance/launch_message.h"
#include "window_shell/plugins/single_instance/launch_receiver.h"
#include "window_shell/plugins/single_instance/socket_io.h"
#include "window_shell/posix/unique_fd.h"

namespace kelvorin::shell {
namespace {

using testing::wait_until;

// Collects what the callback receives, and can hold the callback until released.
class Recorder {
 public:
  std::function<void(Launch)> callback() {
    return [this](Launch launch) {
      std::unique_lock lock(m_mutex);
      ++m_running;
      m_most_running = std::max(m_most_running, m_running);
      m_received.push_back(std::move(launch));
      m_changed.notify_all();
      m_changed.wait(lock, [this] { return !m_holding; });
      --m_running;
    };
  }
  void hold() {
    std::lock_guard lock(m_mutex);
    m_holding = true;
  }
  void release() {
    {
      std::lock_guard lock(m_mutex);
      m_holding = false;
    }
    m_changed.notify_all();
  }
  std::vector<Launch> received() {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  int most_running() {
    std::lock_guard lock(m_mutex);
    return m_most_running;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_holding = false;
  int m_running = 0;
  int m_most_running = 0;
  std::vector<Launch> m_received;
};

using Instance = std::unique_ptr<SingleInstance>;

class SingleInstanceInProcess : public testing::RuntimeDirTest {
 protected:
  Instance primary(std::function<void(Launch)> on_launch, const Launch& launch = {},
                   SingleInstanceOptions options = {}) {
    auto acquired = SingleInstance::acquire("app", launch, std::move(on_launch), options);
    EXPECT_TRUE(acquired) << acquired.error().message;
    if (!acquired || !std::holds_alternative<Instance>(*acquired)) return nullptr;
    return std::move(std::get<Instance>(*acquired));
  }

  // The running instance, giving each connection `receive_timeout`.
  Instance primary_receiving_for(std::chrono::milliseconds receive_timeout,
                                 std::function<void(Launch)> on_launch) {
    SingleInstanceOptions options;
    options.receive_timeout = receive_timeout;
    return primary(std::move(on_launch), {}, options);
  }

  bool forwards(const Launch& launch) {
    auto acquired = SingleInstance::acquire("app", launch, [](Launch) {});
    EXPECT_TRUE(acquired) << acquired.error().message;
    return acquired && std::holds_alternative<Forwarded>(*acquired);
  }
};

TEST_F(SingleInstanceInProcess, ListensBeforeAcquireReturns) {
  auto instance = primary([](Launch) {});
  ASSERT_TRUE(instance);
  struct stat info {};
  ASSERT_EQ(::lstat(instance->socket_path().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SingleInstanceInProcess, CallsTheCallbackOneLaunchAtATimeInOrder) {
  Recorder recorder;
  recorder.hold();
  auto instance = primary(recorder.callback(), Launch{{"/bin/first"}, "/"});
  ASSERT_TRUE(instance);

  // The callback is held inside the first launch, yet later launches are taken at once:
  // a later launch never waits for what the callback does.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(forwards(Launch{{"/bin/app", std::to_string(i)}, m_work_dir}));
  }
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 1; }));
  recorder.release();
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 3; }));

  auto received = recorder.received();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(received[i], (Launch{{"/bin/app", std::to_string(i)}, m_work_dir}));
  }
  EXPECT_EQ(recorder.most_running(), 1);
}

TEST_F(SingleInstanceInProcess, GivesUpTheSocketWhenDestroyed) {
  auto instance = primary([](Launch) {});
  ASSERT_TRUE(instance);
  std::string socket = instance->socket_path();
  instance.reset();
  EXPECT_NE(::access(socket.c_str(), F_OK), 0);
  EXPECT_TRUE(primary([](Launch) {}));
}

TEST_F(SingleInstanceInProcess, AFailingCallbackEndsTheReceiverAndLaterLaunchesStartAnew) {
  bool called_again = false;
  auto instance = primary([&](Launch launch) {
    if (launch.args.at(0) == "fail") throw std::runtime_error("last deep link lock");
    called_again = true;
  });
  ASSERT_TRUE(instance);

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(forwards(Launch{{"fail"}, "/"}));
  ASSERT_TRUE(wait_until([&] { return ::access(instance->socket_path().c_str(), F_OK) != 0; }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "last deep link lock\n");

  // A later launch neither hangs nor reaches the failed receiver: it starts on its own.
  Recorder recorder;
  auto successor = primary(recorder.callback());
  ASSERT_TRUE(successor);
  ASSERT_TRUE(forwards(Launch{{"after"}, "/"}));
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 1; }));
  EXPECT_FALSE(called_again);

  // The failed instance's end leaves its successor's socket alone.
  instance.reset();
  EXPECT_TRUE(forwards(Launch{{"still"}, "/"}));
}

// Idle clients of every kind are read beside a real launch, which is handed over at once:
// with a receive timeout far longer than the launch's own time limit, waiting for any of
// them first would fail the launch.
TEST_F(SingleInstanceInProcess, IdleClientsHoldBackNoLaunch) {
  Recorder recorder;
  auto instance = primary_receiving_for(std::chrono::minutes(10), recorder.callback());
  ASSERT_TRUE(instance);
  const std::string socket = instance->socket_path();

  const std::string header_only = encode_launch(Launch{{"x"}, "/"})->substr(0, 12);
  std::vector<UniqueFd> idle;
  for (std::string_view sent :
       {std::string_view(), std::string_view("KVS"), std::string_view(header_only)}) {
    idle.push_back(testing::idle_client(socket, sent));
  }

  ASSERT_TRUE(forwards(Launch{{"later"}, "/"}));
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 1; }));
  for (const auto& client : idle) EXPECT_TRUE(testing::open_and_silent(client.get()));
}

TEST_F(SingleInstanceInProcess, AStalledClientIsClosedAtItsOwnDeadline) {
  auto instance = primary_receiving_for(std::chrono::milliseconds(300), [](Launch) {});
  ASSERT_TRUE(instance);
  auto stalled = testing::idle_client(instance->socket_path(), "KVS");
  EXPECT_TRUE(testing::closed_by_peer(stalled.get()));
}

// Beyond the bound, each new connection evicts the oldest one held; a launch still
// arrives, and the connections held never pass the bound.
TEST_F(SingleInstanceInProcess, AFloodOfIdleClientsEvictsTheOldestAndALaunchStillArrives) {
  Recorder recorder;
  auto instance = primary_receiving_for(std::chrono::minutes(10), recorder.callback());
  ASSERT_TRUE(instance);
  const std::string socket = instance->socket_path();

  constexpr std::size_t EXTRA = 3;
  std::vector<UniqueFd> idle;
  for (std::size_t i = 0; i < MAX_OPEN_CONNECTIONS + EXTRA; ++i) {
    idle.push_back(testing::idle_client(socket));
  }
  // Connections are accepted in the order they came, so the launch's comes after all.
  ASSERT_TRUE(forwards(Launch{{"later"}, "/"}));
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 1; }));
  for (std::size_t i = 0; i < idle.size(); ++i) {
    if (i < EXTRA) {
      EXPECT_TRUE(testing::closed_by_peer(idle[i].get())) << i;
    } else {
      EXPECT_TRUE(testing::open_and_silent(idle[i].get())) << i;
    }
  }
}

// Alive but answering nobody: the launch gives up within its time limit and says so,
// never taking over the socket of a live instance.
TEST_F(SingleInstanceInProcess, AnInstanceThatHoldsTheLockButNeverReadsTimesTheLaunchOut) {
  testing::StuckInstance stuck(m_runtime_dir, "app");
  SingleInstanceOptions options;
  options.acquire_timeout = std::chrono::milliseconds(300);
  auto acquired = SingleInstance::acquire(
      "app", Launch{{"x"}, "/"}, [](Launch) {}, options);
  ASSERT_FALSE(acquired);
  EXPECT_EQ(acquired.error().code, SingleInstanceError::Code::Timeout);
  EXPECT_NE(acquired.error().message.find("an instance is running"), std::string::npos)
      << acquired.error().message;
}

// Too large to send: refused when an instance runs (nothing reaches it), and the running
// instance itself when none does.
TEST_F(SingleInstanceInProcess, ALaunchTooLargeToSendIsRefusedOnlyWhenAnInstanceRuns) {
  const Launch huge{{std::string(MAX_MESSAGE_BYTES, 'a')}, "/"};
  Recorder recorder;
  {
    auto alone = primary(recorder.callback(), huge);
    ASSERT_NE(alone, nullptr);
  }
  auto running = primary(recorder.callback());
  ASSERT_NE(running, nullptr);
  auto acquired = SingleInstance::acquire("app", huge, [](Launch) {});
  ASSERT_FALSE(acquired);
  EXPECT_EQ(acquired.error().code, SingleInstanceError::Code::LaunchTooLarge);
  ASSERT_TRUE(forwards(Launch{{"after"}, "/"}));
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 1; }));
  EXPECT_EQ(recorder.received()[0].args, std::vector<std::string>{"after"});
}

TEST_F(SingleInstanceInProcess, UsesThePrivateFolderWithoutARuntimeDirectory) {
  ::unsetenv("XDG_RUNTIME_DIR");
  SingleInstanceOptions options;
  options.fallback_parent = m_work_dir;
  Recorder recorder;
  auto first = SingleInstance::acquire("app", {}, recorder.callback(), options);
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(std::holds_alternative<Instance>(*first));
  EXPECT_EQ(std::get<Instance>(*first)->socket_path(),
            m_work_dir + "/app-" + std::to_string(::geteuid()) + "/app.sock");

  auto second = SingleInstance::acquire(
      "app", Launch{{"x"}, "/"}, [](Launch) {}, options);
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_TRUE(std::holds_alternative<Forwarded>(*second));
  ASSERT_TRUE(wait_until([&] { return recorder.received().size() == 1; }));
}

}  // namespace
}  // namespace kelvorin::shell
