/*
 * Builds in-process applications with the single-instance plug-in and stands in for a later launch
 * by calling SingleInstance::acquire directly. Each launch the plug-in delivers goes through
 * make_app's callback, which records it in a mutex-guarded list that tests poll or drive the
 * application against. The tests cover which thread the callback runs on, order and serial
 * delivery, how activation tokens attach to focus, running alone when no socket can be made, build
 * refusals, and what a throwing callback ends.
 */
#include "window_shell/plugins/single_instance/single_instance_plugin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "test_support.h"
#include "window_shell/builder.h"
#include "window_shell/testing/test_app.h"

namespace kelvorin::shell {
namespace {

// One callback call as recorded. The plug-in pointer lets a test check that the launch reached
// this application's own plug-in.
struct Received {
  const SingleInstancePlugin* plugin = nullptr;  // which application it was
  bool on_ui_thread = true;
  std::vector<std::string> args;
  std::string cwd;
};

class SingleInstancePluginTest : public testing::RuntimeDirTest {
 protected:
  using Body = std::function<void(const std::vector<std::string>& args)>;

  // The callback runs the optional body first and records afterwards. A body that sleeps delays
  // the record, and a body that throws leaves no record at all.
  testing::TestApp make_app(std::string identifier = "dev.kelvorin.test", Body body = {}) {
    Builder builder;
    builder.plugin(std::make_unique<SingleInstancePlugin>(
        std::vector<std::string>{"/usr/bin/kelvorin-desktop"},
        [this, body](const AppHandle& app, std::vector<std::string> args, std::string cwd) {
          if (body) body(args);
          // The callback runs off the UI thread while tests read from theirs, so m_received is
          // only touched under m_mutex.
          std::lock_guard lock(m_mutex);
          m_received.push_back({app.plugin<SingleInstancePlugin>(), app.is_ui_thread(),
                                std::move(args), std::move(cwd)});
        }));
    auto definition = testing::test_definition();
    definition.config.identifier = std::move(identifier);
    return testing::TestApp(std::move(builder), std::move(definition));
  }

  // Hands a launch over as a later launch of the application would.
  static ::testing::AssertionResult forward(const Launch& launch) {
    // Uses the same identifier as make_app's default, so the call reaches that application's
    // socket. The handler lambda ignores launches because only the Forwarded outcome counts here.
    auto acquired = SingleInstance::acquire("dev.kelvorin.test", launch, [](Launch) {});
    if (!acquired) return ::testing::AssertionFailure() << acquired.error().message;
    if (!std::holds_alternative<Forwarded>(*acquired)) {
      return ::testing::AssertionFailure() << "no instance was running";
    }
    return ::testing::AssertionSuccess();
  }

  // Returns a copy taken under the lock, so callers can index it while the callback keeps
  // appending.
  std::vector<Received> received() {
    std::lock_guard lock(m_mutex);
    return m_received;
  }
  bool wait_for_launches(std::size_t count) {
    return testing::wait_until([&] { return received().size() >= count; });
  }

 protected:
  std::mutex m_mutex;
  std::vector<Received> m_received;
};

TEST_F(SingleInstancePluginTest, ALaterLaunchReachesTheCallbackOffTheUiThread) {
  auto app = make_app();
  // listening() shows that the plug-in took the socket in the private runtime folder from
  // RuntimeDirTest.
  ASSERT_TRUE(app.handle().plugin<SingleInstancePlugin>()->listening());

  // The empty last argument checks that empty strings survive the hand-over and are not dropped.
  ASSERT_TRUE(forward(
      {{"/usr/bin/kelvorin-desktop", "kelvorin://auth/callback?code=1", ""}, "/some/where"}));
  ASSERT_TRUE(wait_for_launches(1));
  const auto launch = received().at(0);
  EXPECT_EQ(launch.plugin, app.handle().plugin<SingleInstancePlugin>());
  EXPECT_FALSE(launch.on_ui_thread);
  EXPECT_EQ(launch.args, (std::vector<std::string>{"/usr/bin/kelvorin-desktop",
                                                   "kelvorin://auth/callback?code=1", ""}));
  EXPECT_EQ(launch.cwd, "/some/where");
}

TEST_F(SingleInstancePluginTest, LaunchesArriveOneAtATimeInTheirOrder) {
  // active counts the bodies running at once, and most holds the peak. The 20 ms sleep widens the
  // window in which an overlapping delivery would push most above 1.
  std::atomic<int> active = 0;
  std::atomic<int> most = 0;
  auto app = make_app("dev.kelvorin.test", [&](const std::vector<std::string>&) {
    most = std::max(most.load(), ++active);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --active;
  });
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(forward({{"/p", std::to_string(i)}, "/"}));
  ASSERT_TRUE(wait_for_launches(5));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(received().at(i).args.at(1), std::to_string(i));
  EXPECT_EQ(most.load(), 1);
}

// A launch's activation token goes with the window focus its handling makes, and only
// with that: a launch that focuses nothing leaves no token for a later focus.
TEST_F(SingleInstancePluginTest, ALaunchsActivationTokenGoesWithTheFocusItsHandlingMakes) {
  Builder builder;
  builder.plugin(std::make_unique<SingleInstancePlugin>(
      std::vector<std::string>{"/p"},
      [this](const AppHandle& app, std::vector<std::string> args, std::string) {
        // Only a "focus" launch focuses the window. This is what separates a token that goes with
        // the handling's focus from one left behind.
        if (args.at(1) == "focus") (void)app.get_window("main")->set_focus();
        std::lock_guard lock(m_mutex);
        m_received.push_back(
            {app.plugin<SingleInstancePlugin>(), app.is_ui_thread(), std::move(args), {}});
      }));
  // The setup step makes the "main" window that both the callback and the test look up.
  builder.setup([](const AppHandle& app) -> std::expected<void, Error> {
    WindowSettings settings;
    settings.label = "main";
    settings.start_page = "splash.html";
    auto window = build_window(app, std::move(settings));
    if (!window) return std::unexpected(window.error());
    return {};
  });
  auto definition = testing::test_definition();
  definition.config.identifier = "dev.kelvorin.test";
  testing::TestApp app(std::move(builder), std::move(definition));
  app.start();
  // Drops the operations recorded while starting, so each case compares only its own focuses.
  app.clear_operations();

  struct Case {
    Launch launch;
    testing::TestApp::Operations focus_then_later;
  };
  // Each case pairs a launch and its token with the expected operations: the callback's focus,
  // carrying the token only when it is usable, then the test's later focus, which never carries
  // one. "stay" focuses nothing, so wl-token-2 must not show up on the later focus. An empty
  // token, or one with a space and a newline, gives a focus with no token.
  const std::vector<Case> cases = {
      {{{"/p", "focus"}, "/", "wl-token-1"}, {{"focus", "main", "wl-token-1"}, {"focus", "main"}}},
      {{{"/p", "stay"}, "/", "wl-token-2"}, {{"focus", "main"}}},
      {{{"/p", "focus"}, "/", ""}, {{"focus", "main"}, {"focus", "main"}}},
      {{{"/p", "focus"}, "/", "no token\n"}, {{"focus", "main"}, {"focus", "main"}}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(forward(cases[i].launch));
    // Drives the application until the callback has recorded this case, so its focus lands before
    // the test's own.
    ASSERT_TRUE(app.run_until([&] { return received().size() == i + 1; }));
    // A focus after the launch was handled.
    ASSERT_TRUE(app.handle().get_window("main")->set_focus());
    EXPECT_EQ(app.operations(), cases[i].focus_then_later) << cases[i].launch.args.at(1) << i;
    app.clear_operations();
  }
}

TEST_F(SingleInstancePluginTest, WithoutAUsableSocketTheApplicationRunsOnItsOwn) {
  // An empty identifier, one with a slash and one starting with a dot. For each, the application
  // must still build without listening and write exactly one stderr line starting
  // "single-instance: ".
  for (const char* identifier : {"", "bad/identifier", ".hidden"}) {
    ::testing::internal::CaptureStderr();
    auto app = make_app(identifier);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(app.handle().plugin<SingleInstancePlugin>()->listening()) << identifier;
    EXPECT_TRUE(err.starts_with("single-instance: ")) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
}

// One way a build must be refused. prepare arranges folders and options and may keep a
// StuckInstance alive for the whole test; says gives the text the error must contain.
struct RefusalCase {
  const char* name;
  // Makes the situation in the test's folders; the options the launch is built with.
  std::function<void(SingleInstanceOptions& options, const std::string& runtime_dir,
                     const std::string& work_dir, std::optional<testing::StuckInstance>& stuck)>
      prepare;
  // What the reason must say besides.
  std::function<std::string(const std::string& work_dir)> says;
};

void PrintTo(const RefusalCase& value, std::ostream* out) { *out << value.name; }

class SingleInstancePluginRefusal : public SingleInstancePluginTest,
                                    public ::testing::WithParamInterface<RefusalCase> {};

// Where running on could put a second instance over the same data, building the
// application fails with a reason that says what happened and what to do.
TEST_P(SingleInstancePluginRefusal, FailsTheBuild) {
  SingleInstanceOptions options;
  std::optional<testing::StuckInstance> stuck;
  GetParam().prepare(options, m_runtime_dir, m_work_dir, stuck);
  // A GTEST_SKIP or failed ASSERT inside prepare only returns from the lambda, so the test checks
  // for it and stops here.
  if (IsSkipped() || HasFatalFailure()) return;

  Builder builder;
  builder.plugin(std::make_unique<SingleInstancePlugin>(
      std::vector<std::string>{"/usr/bin/kelvorin-desktop", "kelvorin://auth/callback?code=1"},
      [](const AppHandle&, std::vector<std::string>, std::string) {}, options));
  auto definition = testing::test_definition();
  definition.config.identifier = "dev.kelvorin.test";
  // try_build reports the failure as an error value, so the refusal text can be inspected.
  auto app = testing::TestApp::try_build(std::move(builder), std::move(definition));
  ASSERT_FALSE(app.has_value());
  EXPECT_NE(app.error().message.find(GetParam().says(m_work_dir)), std::string::npos)
      << app.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstancePluginRefusal,
    ::testing::Values(
        RefusalCase{"instance_alive_but_unanswering",
                    [](SingleInstanceOptions& options, const std::string& runtime_dir,
                       const std::string&, std::optional<testing::StuckInstance>& stuck) {
                      stuck.emplace(runtime_dir, "dev.kelvorin.test");
                      // The stuck instance holds the lock and never accepts, and the short timeout
                      // bounds how long acquire waits before refusing.
                      options.acquire_timeout = std::chrono::milliseconds(300);
                    },
                    [](const std::string&) { return std::string("an instance is running"); }},
        RefusalCase{"fallback_folder_of_another_user",
                    [](SingleInstanceOptions& options, const std::string&,
                       const std::string& work_dir, std::optional<testing::StuckInstance>&) {
                      // Handing a folder to another user with chown needs root.
                      if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
                      ::unsetenv("XDG_RUNTIME_DIR");
                      options.fallback_parent = work_dir;
                      const std::string folder =
                          work_dir + "/dev.kelvorin.test-" + std::to_string(::geteuid());
                      ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
                      ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
                    },
                    [](const std::string& work_dir) {
                      return work_dir + "/dev.kelvorin.test-" + std::to_string(::geteuid()) +
                             ", the private folder";
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SingleInstancePluginTest, AnExceptionFromTheCallbackEndsOnlyTheReceiving) {
  ::testing::internal::CaptureStderr();
  auto app = make_app("dev.kelvorin.test", [](const std::vector<std::string>& args) {
    if (args.at(1) == "throw") throw std::runtime_error("the callback gave up");
  });
  ASSERT_TRUE(forward({{"/p", "throw"}, "/"}));
  // The socket file vanishing shows that the throw ended the receiving side and removed its
  // socket.
  const std::string socket = m_runtime_dir + "/dev.kelvorin.test.sock";
  ASSERT_TRUE(testing::wait_until([&] { return ::access(socket.c_str(), F_OK) != 0; }));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the callback gave up"), std::string::npos) << err;

  // The application runs on; a later launch now runs on its own.
  app.start();
  // With nobody listening any more, this acquire returns a unique_ptr and becomes the instance
  // itself.
  auto later = SingleInstance::acquire("dev.kelvorin.test", {{"/p"}, "/"}, [](Launch) {});
  ASSERT_TRUE(later.has_value());
  EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(*later));
  // The body threw before the callback could record, so the list stays empty.
  EXPECT_TRUE(received().empty());
}

}  // namespace
}  // namespace kelvorin::shell
