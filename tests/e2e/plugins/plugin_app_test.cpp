// The deep-link road through the whole GTK program: the desktop's Open call on the session
// bus, the plug-in's publication and current links, and the run-event handler.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "run_command.h"
#include "test_support.h"
#include "window_shell/plugins/single_instance/launch_message.h"

namespace kelvorin::shell {
namespace {

using testing::Driver;

constexpr const char* APP_ID = "dev.kelvorin.plugins";
// APP_ID with its dots turned into slashes, as desktop_object_path derives it.
constexpr const char* OBJECT_PATH = "/dev/kelvorin/plugins";

using testing::Outcome;
using testing::run_command;

// run_command merges both streams into the output, so an error or a false reply never matches
// "(true,)\n" exactly and counts as not owned.
bool name_owned() {
  return run_command(std::string("gdbus call --session --dest org.freedesktop.DBus "
                                 "--object-path /org/freedesktop/DBus "
                                 "--method org.freedesktop.DBus.NameHasOwner ") +
                     APP_ID)
             .output == "(true,)\n";
}

// The application is another process serving its own bus, so gdbus can run directly on this
// thread.
Outcome call(const std::string& method, const std::string& arguments) {
  return run_command(std::string("gdbus call --session --dest ") + APP_ID + " --object-path " +
                     OBJECT_PATH + " --method org.freedesktop.Application." + method + " " +
                     arguments);
}

class PluginApp : public testing::RuntimeDirTest {
 protected:
  std::unique_ptr<Driver> start(const std::vector<std::string>& args = {}) {
    // EXPECT rather than ASSERT: the driver is returned even when "ready" never came, and the
    // caller's own checks report what it printed.
    auto app = std::make_unique<Driver>(testing::launch_args(APP_ID, args), m_work_dir, m_root);
    EXPECT_TRUE(app->wait_for_line("ready")) << app->out() << app->err();
    return app;
  }

  // The lines of the deep-link road, in the order printed.
  static std::vector<std::string> road(const Driver& app) {
    std::vector<std::string> lines;
    for (const auto& line : app.lines()) {
      // Keeps only the deep-link lines, dropping "primary", "setup", launch and other lines.
      if (line.starts_with("new-url ") || line.starts_with("open-url ") ||
          line.starts_with("run-event ")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
};

TEST_F(PluginApp, TheLaunchLinksAreCurrentAtSetup) {
  // Only the kelvorin scheme is configured for deep links, so "--flag" and the https address are
  // left out of the current links.
  auto app = start({"kelvorin://auth/callback?code=1", "--flag", "https://a.example/"});
  EXPECT_TRUE(app->wait_for_line(R"(links-at-setup ["kelvorin://auth/callback?code=1"])"))
      << app->out();
}

TEST_F(PluginApp, AnOpenFromTheDesktopIsPublishedThenKeptThenHandled) {
  auto app = start();
  // call() fails unless the application already owns its bus name.
  ASSERT_TRUE(testing::wait_until(name_owned));

  auto opened = call("Open", R"("['kelvorin://auth/callback?code=x']" "{}")");
  ASSERT_EQ(opened.status, 0) << opened.output;
  ASSERT_TRUE(testing::wait_until([&] { return road(*app).size() == 3; })) << app->out();
  // The listener of new-url runs while the current links are still null, before open-url and the
  // run event; by the run event the links are current.
  EXPECT_EQ(road(*app), (std::vector<std::string>{
                            R"(new-url ["kelvorin://auth/callback?code=x"] current=null)",
                            R"(open-url ["kelvorin://auth/callback?code=x"])",
                            R"(run-event ["kelvorin://auth/callback?code=x"] )"
                            R"(current=["kelvorin://auth/callback?code=x"])",
                        }));

  // URIs that do not parse are left out; the new URLs replace the current ones.
  opened = call("Open", R"("['no uri', 'KELVORIN://auth/callback?code=y']" "{}")");
  ASSERT_EQ(opened.status, 0) << opened.output;
  ASSERT_TRUE(testing::wait_until([&] { return road(*app).size() == 6; })) << app->out();
  const auto lines = road(*app);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{
                R"(new-url ["kelvorin://auth/callback?code=y"] )"
                R"(current=["kelvorin://auth/callback?code=x"])",
                R"(open-url ["kelvorin://auth/callback?code=y"])",
                R"(run-event ["kelvorin://auth/callback?code=y"] )"
                R"(current=["kelvorin://auth/callback?code=y"])",
            }));
}

TEST_F(PluginApp, AfterKillNineTheNextInstanceServesTheBus) {
  auto crashed = start();
  ASSERT_TRUE(testing::wait_until(name_owned));
  // SIGKILL gives the process no chance to release its bus name or its socket.
  crashed->kill(SIGKILL);
  ASSERT_TRUE(crashed->wait_exit().has_value());

  // The next instance must become primary despite what the killed one left behind, and own the
  // name again.
  auto next = start();
  ASSERT_TRUE(testing::wait_until(name_owned));
  ASSERT_EQ(call("Open", R"("['kelvorin://auth']" "{}")").status, 0);
  EXPECT_TRUE(next->wait_for_line(R"(run-event ["kelvorin://auth"] current=["kelvorin://auth"])"))
      << next->out();
}

// The socket itself is the core's and tested there; this shows that the program's
// receiving survives what a peer may send.
TEST_F(PluginApp, AMalformedOrForeignMessageIsRefusedAndTheNextLaunchArrives) {
  auto app = start();
  // The single-instance socket lives in the runtime directory, named after APP_ID.
  const std::string socket = m_runtime_dir + "/" + APP_ID + ".sock";
  const std::string garbage = m_root + "/garbage";
  testing::write_file(garbage, "KLVx not a launch message at all");
  std::vector<std::vector<std::string>> peers = {{"send-raw", socket, garbage}};
  // Only root can send as another uid (65534 via --as-uid), so that peer is added just then.
  if (::geteuid() == 0) {
    // Let another user reach the socket, so that only its credentials keep it out.
    ASSERT_EQ(::chmod(m_root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(m_runtime_dir.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    const std::string message = m_root + "/message";
    // A well-formed launch message, so that only the sender's credentials can cause it to be
    // refused.
    testing::write_file(message, *encode_launch(Launch{{"foreign"}, "/"}));
    peers.push_back({"send-raw", "--as-uid", "65534", socket, message});
  }
  for (const auto& peer : peers) {
    std::string command = SINGLE_INSTANCE_CORE_DRIVER;
    for (const auto& word : peer) command += " '" + word + "'";
    const auto sent = run_command(command);
    // Each peer sees the application close the connection without taking the message.
    EXPECT_EQ(sent.output, "closed\n") << command;
  }

  auto later = std::make_unique<Driver>(testing::launch_args(APP_ID, {"next"}), m_work_dir, m_root);
  ASSERT_TRUE(later->exits_zero()) << later->err();
  ASSERT_TRUE(testing::wait_until([&] { return app->launches().size() == 1; }));
  // args[0] is the program path, so the first launch argument is at index 1.
  EXPECT_EQ(app->launches()[0].args.at(1), "next");
}

TEST_F(PluginApp, WithoutASessionBusTheProgramRunsAsUsual) {
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Without a session bus the launch arguments still supply the current links at setup.
  auto app = start({"kelvorin://auth"});
  EXPECT_TRUE(app->wait_for_line(R"(links-at-setup ["kelvorin://auth"])"));
  auto later =
      std::make_unique<Driver>(testing::launch_args(APP_ID, {"kelvorin://x"}), m_work_dir, m_root);
  EXPECT_TRUE(later->exits_zero()) << later->err();
  EXPECT_TRUE(testing::wait_until([&] { return app->launches().size() == 1; }));
  EXPECT_EQ(app->err(), "") << "nothing to say about the missing bus";
}

}  // namespace
}  // namespace kelvorin::shell
