// The system opener: its page command through the bridge and the access table, its native
// open, and its link-click script.

#include "window_shell/plugins/opener/opener_plugin.h"

#include <gtest/gtest.h>

#include "opener_access.h"
#include "window_shell/access/access_authority.h"
#include "window_shell/bridge/page_scripts.h"
#include "window_shell/bridge/script_bridge.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/testing/test_app.h"
#include "window_shell/window.h"

namespace kelvorin::shell {
namespace {

using nlohmann::json;
using testing::TestApp;

// Origin and URL that each call claims to come from, so the bridge treats it as a call from the
// built-in page.
constexpr std::string_view BUILTIN_PAGE = "kelvorin-shell://localhost/index.html";

class OpenerTest : public ::testing::Test {
 protected:
  // Starts the application and builds the "main" window, which every call names as its source.
  OpenerTest() : m_app(make_builder(), definition()) {
    m_app.start();
    WindowSettings settings;
    settings.label = "main";
    EXPECT_TRUE(build_window(m_app.handle(), std::move(settings)));
  }

  Builder make_builder() {
    Builder builder;
    // true enables the link-click page script. The launcher records each URL it is handed before
    // failing, so m_opened also lists handovers that failed.
    auto opener = std::make_unique<OpenerPlugin>(
        true, [this](const std::string& url) -> std::expected<void, Error> {
          m_opened.push_back(url);
          if (m_fail) return std::unexpected(Error("Operation not supported"));
          return {};
        });
    // Raw pointer taken before ownership moves into the builder; it stays valid as long as m_app
    // lives.
    m_opener = opener.get();
    builder.plugin(std::move(opener));
    return builder;
  }

  static AppDefinition definition() {
    AppDefinition made = testing::test_definition();
    // The access table whose opener scope the bridge attaches to admitted calls.
    made.access = test::opener_authority();
    return made;
  }

  // Sends one call with id 1 through the bridge and pumps the application until the answer
  // arrives. The callback owns a shared pointer, so the slot outlives this frame if the bridge
  // keeps the callback. On timeout it returns null JSON, so the comparison fails instead of
  // parsing nothing.
  json call(std::string_view command, json args) {
    auto answer = std::make_shared<std::optional<std::string>>();
    detail::core_of(m_app.handle())
        .bridge()
        .receive(
            bridge::IncomingCall{
                "main", "main", std::string(BUILTIN_PAGE), std::string(BUILTIN_PAGE),
                "kelvorin-shell://localhost", "document-1",
                json{{"id", 1}, {"command", command}, {"args", std::move(args)}}.dump()},
            [answer](std::string text) { *answer = std::move(text); });
    EXPECT_TRUE(m_app.run_until([&] { return answer->has_value(); }));
    return answer->has_value() ? json::parse(**answer) : json();
  }

  json open(json url) { return call("plugin:opener|open_url", {{"url", std::move(url)}}); }

  // Before the application, whose plug-in is made with references to them.
  OpenerPlugin* m_opener = nullptr;
  std::vector<std::string> m_opened;
  bool m_fail = false;
  TestApp m_app;
};

// A successful call's answer: the same id, ok true and a null value.
const json OPENED = {{"id", 1}, {"ok", true}, {"value", nullptr}};

// "(none)" when the answer has no error, so a find() on it fails rather than throwing.
std::string error_of(const json& answer) { return answer.value("error", std::string("(none)")); }

TEST_F(OpenerTest, OpensWebMailAndTelephoneAddressesAsTheyWillBeOpened) {
  EXPECT_EQ(open("https://x.example/a?b#c"), OPENED);
  EXPECT_EQ(open("mailto:someone@example.com"), OPENED);
  EXPECT_EQ(open("tel:+4930123"), OPENED);
  // Checked and handed over in the URL's standard form.
  EXPECT_EQ(open("HTTP://Example.COM"), OPENED);
  // The uppercase address is handed over lowercased and with "/" added, the form the scope was
  // checked against.
  EXPECT_EQ(m_opened,
            (std::vector<std::string>{"https://x.example/a?b#c", "mailto:someone@example.com",
                                      "tel:+4930123", "http://example.com/"}));
}

TEST_F(OpenerTest, RefusesAddressesOutsideItsScope) {
  for (const char* url : {"file:///etc/passwd", "ftp://example.com/", "javascript:alert(1)",
                          "kelvorin://auth/callback", "data:text/html,x"}) {
    // Every scheme outside mailto, tel, http and https is refused before the launcher is reached.
    EXPECT_NE(error_of(open(url)).find("scope does not allow"), std::string::npos) << url;
  }
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(OpenerTest, ACallThatNamesAnApplicationMatchesNoEntry) {
  const json answer =
      call("plugin:opener|open_url", {{"url", "https://x.example/"}, {"app", "browser"}});
  // The scope's entries name no application, so naming one matches none. A null app counts as
  // absent and opens.
  EXPECT_NE(error_of(answer).find("scope does not allow opening https://x.example/ with browser"),
            std::string::npos)
      << answer;
  EXPECT_EQ(call("plugin:opener|open_url", {{"url", "https://x.example/"}, {"app", nullptr}}),
            OPENED);
  EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(OpenerTest, RejectsArgumentsItCannotRead) {
  for (const json& args : {json(), json::array({"https://x/"}), json{{"url", 5}}, json::object(),
                           json{{"url", "https://x/"}, {"app", 3}}, json{{"url", "not a url"}}}) {
    // Missing, non-object, non-string or unparsable arguments are refused; value("ok", true) makes
    // an answer without "ok" fail the check too.
    EXPECT_FALSE(call("plugin:opener|open_url", args).value("ok", true)) << args;
  }
  EXPECT_TRUE(m_opened.empty());
}

TEST_F(OpenerTest, AFailureOfTheDefaultHandlerRejectsWithItsMessage) {
  m_fail = true;
  EXPECT_EQ(error_of(open("https://x.example/")), "Operation not supported");
}

TEST_F(OpenerTest, WithoutTheScopeOfAnAdmissionItOpensNothing) {
  // A call handed over without the access authority's answer carries no scope.
  std::optional<std::expected<json, std::string>> answer;
  // The empty array stands where an admitted call would carry its scope.
  CommandCall call{
      "plugin:opener|open_url",
      "main",
      "main",
      m_app.handle(),
      {{"url", "https://x/"}},
      json::array(),
      Answer([&](std::expected<json, std::string> value) { answer = std::move(value); })};
  // The command is handled, returning true, but answered with an error.
  EXPECT_TRUE(m_opener->on_command("open_url", call));
  ASSERT_TRUE(answer.has_value());
  // The outer optional shows an answer came; the inner expected holds an error.
  EXPECT_FALSE(answer->has_value());
  EXPECT_TRUE(m_opened.empty());
}

// Known opener commands other than open_url answer "is not supported"; a name the plugin lacks
// gives "not found".
TEST_F(OpenerTest, OtherOpenerCommandsAreNotSupportedAndUnknownOnesNotFound) {
  EXPECT_NE(error_of(call("plugin:opener|reveal_item_in_dir", {{"path", "/tmp"}}))
                .find("is not supported"),
            std::string::npos);
  EXPECT_NE(error_of(call("plugin:opener|open_path", {{"path", "/tmp"}})).find("is not supported"),
            std::string::npos);
  EXPECT_NE(error_of(call("plugin:opener|nothing", nullptr)).find("not found"), std::string::npos);
}

TEST_F(OpenerTest, TheProgramOpensAnyUrlWithoutScope) {
  EXPECT_TRUE(m_opener->open_url("ftp://example.com/x"));
  // A direct call skips the scope, so ftp opens, but naming an application or passing unparsable
  // text fails without reaching the launcher.
  EXPECT_FALSE(m_opener->open_url("https://x/", "browser"));
  EXPECT_FALSE(m_opener->open_url("no url"));
  EXPECT_EQ(m_opened, (std::vector<std::string>{"ftp://example.com/x"}));
}

TEST(Opener, WithoutALauncherItUsesTheRuntimesDefaultHandler) {
  Builder builder;
  // false with no launcher: no page script, and opening falls to the runtime's default handler.
  builder.plugin(std::make_unique<OpenerPlugin>(false));
  TestApp app(std::move(builder));
  const auto opened = app.handle().plugin<OpenerPlugin>()->open_url("https://x/");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "this runtime has no default handlers");
}

TEST(Opener, TheLinkClickScriptIsOnlyPutIntoPagesWhenAsked) {
  EXPECT_FALSE(OpenerPlugin(false).page_script());
  const auto script = OpenerPlugin(true).page_script();
  ASSERT_TRUE(script);
  // The script must post the bridge's call event and name the open_url command, both as quoted
  // JSON strings.
  EXPECT_NE(script->find("\"" + std::string(bridge::CALL_EVENT) + "\""), std::string::npos);
  EXPECT_NE(script->find("\"plugin:opener|open_url\""), std::string::npos);
}

TEST(Opener, EveryWindowGetsTheLinkClickScript) {
  Builder builder;
  builder.plugin(std::make_unique<OpenerPlugin>(true));
  TestApp app(std::move(builder));
  app.start();
  WindowSettings settings;
  settings.label = "main";
  ASSERT_TRUE(build_window(app.handle(), std::move(settings)));
  // After one window is built, the core holds exactly the opener's script.
  EXPECT_EQ(detail::core_of(app.handle()).plugin_page_scripts(),
            (std::vector<std::string>{*OpenerPlugin(true).page_script()}));
}

}  // namespace
}  // namespace kelvorin::shell
