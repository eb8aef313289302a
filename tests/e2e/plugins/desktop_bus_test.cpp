// org.freedesktop.Application on a private session bus (tests/tools/with-display --dbus),
// called as the desktop would call it, through gdbus.

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "gtk_test_support.h"
#include "run_command.h"
#include "window_shell/gtk/desktop_app_bus.h"

namespace kelvorin::shell::gtk {
namespace {

// A valid bus name of several elements; desktop_object_path turns it into the object path that
// call() addresses, and name_owned asks the bus daemon about it.
constexpr const char* APP_ID = "dev.kelvorin.bus-test";

using testing::Outcome;

// Runs `command` on another thread while this one serves the bus.
Outcome run_serving(const std::string& command) {
  auto result = std::async(std::launch::async, testing::run_command, command);
  // Polls the future with a zero timeout, so spin_until keeps this thread's main context turning
  // between checks and the bus can answer gdbus; get() follows only once the command has ended, so
  // it does not block.
  test::spin_until(
      [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  return result.get();
}

Outcome call(const std::string& method, const std::string& arguments) {
  return run_serving(std::string("gdbus call --session --dest ") + APP_ID + " --object-path " +
                     desktop_object_path(APP_ID) + " --method org.freedesktop.Application." +
                     method + " " + arguments);
}

bool name_owned(const char* name) {
  // g_bus_get_sync hands back a reference of the caller's own, released below; with no session bus
  // it yields null and the name counts as not owned.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return false;
  // Asks the bus daemon whether any connection owns `name`; -1 is GIO's default timeout, and a
  // failed call or a reply not of type (b) gives null.
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", name), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  g_object_unref(bus);
  if (reply == nullptr) return false;
  gboolean owned = FALSE;
  g_variant_get(reply, "(b)", &owned);
  g_variant_unref(reply);
  return owned != FALSE;
}

// Each test starts its own bus with serve(); the handlers only record what they receive, and the
// tests poll those records with spin_until.
class DesktopBus : public ::testing::Test {
 protected:
  // Starts serving APP_ID and waits until the name is ours.
  void serve() {
    m_bus = DesktopAppBus::start(
        APP_ID, {.open =
                     [this](std::vector<url::Url> urls, std::string token) {
                       std::vector<std::string> texts;
                       for (const auto& url : urls) texts.push_back(url.to_string());
                       m_opened.push_back(std::move(texts));
                       m_tokens.push_back(std::move(token));
                       // Stays true only while every Open handler has run on the thread that owns
                       // the default main context, which is the thread running the test.
                       m_on_main_thread = m_on_main_thread && g_main_context_is_owner(nullptr);
                     },
                 .activate =
                     [this](std::string token) {
                       ++m_activated;
                       m_tokens.push_back(std::move(token));
                     }});
    // ASSERT in a void helper returns from serve() only, so a failed start still lets the calling
    // test go on.
    ASSERT_NE(m_bus, nullptr);
    // call() addresses the bus by name, so nothing is sent until the daemon reports the name
    // owned.
    ASSERT_TRUE(test::spin_until([] { return name_owned(APP_ID); }));
  }

  std::unique_ptr<DesktopAppBus> m_bus;
  // One entry per Open that handed URLs on, each entry holding those URLs as text in the order
  // received.
  std::vector<std::vector<std::string>> m_opened;
  std::vector<std::string> m_tokens;  // per Open or Activate, in order
  bool m_on_main_thread = true;
  int m_activated = 0;
};

// Each dot becomes a slash, each hyphen an underscore, and a leading slash is added.
TEST(DesktopObjectPath, DotsBecomeSlashesAndHyphensUnderscores) {
  EXPECT_EQ(desktop_object_path("example.kelvorin.desktop"), "/example/kelvorin/desktop");
  EXPECT_EQ(desktop_object_path("org.example-app.My-App2"), "/org/example_app/My_App2");
}

TEST_F(DesktopBus, OpenHandsOnTheUrisThatParseInTheirOrder) {
  serve();
  auto answer = call(
      "Open", R"("['kelvorin://auth/callback?code=x', 'no uri', 'HTTPS://A.example/p']" "{}")");
  ASSERT_EQ(answer.status, 0) << answer.output;
  ASSERT_TRUE(test::spin_until([&] { return m_opened.size() == 1; }));
  EXPECT_EQ(m_opened[0],
            (std::vector<std::string>{"kelvorin://auth/callback?code=x", "https://a.example/p"}));
  EXPECT_TRUE(m_on_main_thread);

  // Nothing that parses: answered, and nothing is handed on.
  answer = call("Open", R"("['no uri', '']" "{'desktop-startup-id': <'x'>}")");
  ASSERT_EQ(answer.status, 0) << answer.output;
  answer = call("Open", R"("['kelvorin://b']" "{}")");
  ASSERT_EQ(answer.status, 0) << answer.output;
  ASSERT_TRUE(test::spin_until([&] { return m_opened.size() >= 2; }));
  EXPECT_EQ(m_opened, (std::vector<std::vector<std::string>>{
                          {"kelvorin://auth/callback?code=x", "https://a.example/p"},
                          {"kelvorin://b"},
                      }));
  EXPECT_EQ(m_activated, 0);
}

TEST_F(DesktopBus, ActivateShowsTheApplicationAndActionsAreAnsweredAndIgnored) {
  serve();
  auto answer = call("ActivateAction", R"("quit" "[]" "{}")");
  EXPECT_EQ(answer.status, 0) << answer.output;
  answer = call("Activate", R"("{}")");
  ASSERT_EQ(answer.status, 0) << answer.output;
  ASSERT_TRUE(test::spin_until([&] { return m_activated == 1; }));
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(DesktopBus, OpenAndActivateHandOnTheActivationTokenOfThePlatformData) {
  serve();
  struct Case {
    const char* platform_data;
    const char* token;
  };
  // activation-token wins over desktop-startup-id when it is a string; a non-string one (<7>) is
  // passed over for desktop-startup-id; none, or an empty one, gives "".
  const std::vector<Case> cases = {
      {"{}", ""},
      {"{'activation-token': <'wl-1'>}", "wl-1"},
      {"{'desktop-startup-id': <'x11-1_TIME7'>}", "x11-1_TIME7"},
      {"{'desktop-startup-id': <'x11'>, 'activation-token': <'wl'>}", "wl"},
      {"{'activation-token': <7>, 'desktop-startup-id': <'x11-2'>}", "x11-2"},
      {"{'activation-token': <''>}", ""},
  };
  for (const auto& [platform_data, token] : cases) {
    const std::string data = std::string("\"") + platform_data + "\"";
    // Each case sends one Open and one Activate with the same data, so exactly two tokens arrive;
    // m_tokens is cleared after each case.
    ASSERT_EQ(call("Open", "\"['kelvorin://a']\" " + data).status, 0) << platform_data;
    ASSERT_EQ(call("Activate", data).status, 0) << platform_data;
    ASSERT_TRUE(test::spin_until([&] { return m_tokens.size() == 2; })) << platform_data;
    EXPECT_EQ(m_tokens, (std::vector<std::string>{token, token})) << platform_data;
    m_tokens.clear();
  }
}

TEST_F(DesktopBus, CallsOfAnotherShapeAreRefused) {
  serve();
  // A bare string instead of an array, a missing platform-data argument and a method the interface
  // lacks all end with a nonzero gdbus status.
  for (const auto& [method, arguments] : std::vector<std::pair<std::string, std::string>>{
           {"Open", R"("'kelvorin://a'" "{}")"},
           {"Open", R"("['kelvorin://a']")"},
           {"Quit", ""},
       }) {
    EXPECT_NE(call(method, arguments).status, 0) << method << " " << arguments;
  }
  EXPECT_TRUE(m_opened.empty());
  EXPECT_EQ(m_activated, 0);
}

TEST_F(DesktopBus, LeavingGivesUpTheName) {
  serve();
  m_bus.reset();
  // Resetting the DesktopAppBus releases the name; the release is seen through the daemon, hence
  // the wait.
  EXPECT_TRUE(test::spin_until([] { return !name_owned(APP_ID); }));
}

TEST(DesktopBusAbsent, NoSessionBusOrNoBusNameMeansNoRoad) {
  // None of these is a valid bus name: empty, a single element, an element starting with a digit,
  // a unique name, an empty element, a forbidden character.
  for (const char* identifier : {"", "kelvorin", "1.bad.name", ":1.7", "a..b", "bad/name.x"}) {
    EXPECT_EQ(DesktopAppBus::start(identifier, {}), nullptr) << identifier;
  }
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // With the session bus address unset, start finds no bus and returns null.
  EXPECT_EQ(DesktopAppBus::start(APP_ID, {}), nullptr);
}

}  // namespace
}  // namespace kelvorin::shell::gtk
