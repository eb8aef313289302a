// The bridge's native side on the in-memory runtime: admission through a small access
// table, routing to the shell's modules, plug-ins and the dispatcher, answers from other
// threads, and events to the pages that listen.

#include "window_shell/bridge/script_bridge.h"

#include <gtest/gtest.h>

#include <thread>

#include "script_literal.h"
#include "window_shell/access/access_authority.h"
#include "window_shell/bridge/call_message.h"
#include "window_shell/bridge/calling_page_check.h"
#include "window_shell/bridge/page_scripts.h"
#include "window_shell/builder.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/testing/test_app.h"
#include "window_shell/window.h"

namespace kelvorin::shell::bridge {
namespace {

using nlohmann::json;
using testing::TestApp;

// Builds a test application on the in-memory runtime with two windows, main and other, the access
// table from small_authority, a fake deep-link plug-in and a command dispatcher. It then drives
// ScriptBridge::receive as if a page's relay had posted each call. Each send passes an answer
// callback and runs the app's loop until the callback fires, so tests read the answer as parsed
// JSON. Events the bridge pushes to pages land in m_delivered through the attach_page callbacks
// and are read back with read_delivery. The Admissions table varies window, shown URL, document
// URL and origin against the access table to bring out each refusal reason. Later tests cover
// malformed calls, answers from worker threads, window and app commands, and event subscriptions,
// which are held per document id and bounded.
constexpr std::string_view BUILTIN_PAGE = "kelvorin-shell://localhost/offline.html";
constexpr std::string_view ALLOWED_REMOTE = "http://127.0.0.1:8123/app/?q=1#top";
// Same port and path on ::1, which no entry's pattern matches, so its calls are refused.
constexpr std::string_view REFUSED_REMOTE = "http://[::1]:8123/app/";

// An entry without an origin pattern is the one that admits built-in pages (see
// PageContextIsOnlyTheBuiltinOne); every entry made here is limited to window main.
AccessEntry entry(std::optional<std::string_view> origin) {
  AccessEntry made;
  if (origin) made.origin = *url::UrlPattern::parse(*origin);
  made.windows.push_back(*url::LabelPattern::parse("main"));
  return made;
}

// Window "main", from the built-in pages and from http on 127.0.0.1, may call these keys.
std::shared_ptr<const AccessAuthority> small_authority() {
  ResolvedAccess access;
  access.has_app_manifest = true;
  // Listing a key only admits it; what answers it differs by key. shout and plugin:nobody|call
  // have no handler and come back not found, while the menu, bundle_type, title and event shout
  // keys come back not supported.
  for (const char* key : {"retry_connect",
                          "later",
                          "drop",
                          "shout",
                          "plugin:window|minimize",
                          "plugin:window|toggle_maximize",
                          "plugin:window|internal_toggle_maximize",
                          "plugin:window|is_maximized",
                          "plugin:window|close",
                          "plugin:window|start_dragging",
                          "plugin:window|title",
                          "plugin:event|listen",
                          "plugin:event|unlisten",
                          "plugin:event|emit",
                          "plugin:event|emit_to",
                          "plugin:event|shout",
                          "plugin:app|name",
                          "plugin:app|version",
                          "plugin:app|identifier",
                          "plugin:app|bundle_type",
                          "plugin:menu|new",
                          "plugin:deep-link|get_current",
                          "plugin:nobody|call"}) {
    // Two entries per key: one without an origin for built-in pages, and one for any port of http
    // on 127.0.0.1. The second is the only one a remote page matches (see
    // TheCommandLearnsWhichEntriesAdmittedIt).
    access.allowed[key].push_back(entry(std::nullopt));
    access.allowed[key].push_back(entry("http://127.0.0.1:*"));
  }
  // Window "other" may listen to events, and call nothing else.
  AccessEntry other;
  // Like the origin-less entries above, this one carries no origin pattern; it is what lets window
  // other subscribe in EmitToReachesOnlyTheTargetAndNoNativeListener.
  other.windows.push_back(*url::LabelPattern::parse("other"));
  access.allowed["plugin:event|listen"].push_back(std::move(other));
  access.global_scopes["opener"] = Scope{{json{{"url", "mailto:*"}}}, {}};
  // open_url has only the origin-less entry, so built-in pages are admitted to it and remote pages
  // are refused (RemotePageWithoutARemoteEntry).
  access.allowed["plugin:opener|open_url"].push_back(entry(std::nullopt));
  return std::make_shared<const AccessAuthority>(PermissionCatalogue{}, std::move(access));
}

// A stand-in for the deep-link plug-in, which another part of the program provides.
class FakeDeepLink final : public Plugin {
 public:
  std::string_view name() const override { return "deep-link"; }
  // Returning false declines the command; returning true means the call was taken, here answered
  // at once with a one-URL array.
  bool on_command(std::string_view command, CommandCall& call) override {
    if (command != "get_current") return false;
    call.answer.resolve(json::array({"kelvorin://auth/callback?code=1"}));
    return true;
  }
};

// The name the relay of a test's page gives its document.
constexpr std::string_view PAGE_DOCUMENT = "5a3c0e1f9b7d2a4c6e8f0a1b3c5d7e9f";

// A call as the relay of the document at `document` (a page that nothing sandboxes) posts it.
IncomingCall incoming(std::string window, std::string shown, std::string document, std::string text,
                      std::optional<std::string> origin = std::nullopt,
                      std::string_view document_id = PAGE_DOCUMENT) {
  // Without an explicit origin, the origin is derived from the document URL. A document URL that
  // does not parse, such as the empty one in PageWithoutAUrl, gets the opaque origin null.
  if (!origin) {
    const auto parsed = url::Url::parse(document);
    origin = parsed ? document_origin_of(*parsed) : "null";
  }
  // The label fills the first two fields alike.
  return IncomingCall{window,
                      window,
                      std::move(shown),
                      std::move(document),
                      std::move(*origin),
                      std::string(document_id),
                      std::move(text)};
}

class ScriptBridgeTest : public ::testing::Test {
 protected:
  // m_app takes the builder from make_builder, whose dispatcher captures this, so calls store
  // their answers in the fixture's members.
  ScriptBridgeTest() : m_app(make_builder(), definition()) {
    m_app.start();
    for (const char* label : {"main", "other"}) {
      WindowSettings settings;
      settings.label = label;
      // EXPECT rather than ASSERT, since fatal assertions cannot be used in a constructor.
      EXPECT_TRUE(build_window(m_app.handle(), std::move(settings)));
    }
    for (const char* label : {"main", "other"}) {
      // Records every script the bridge pushes to a window's page, with the window's label. The
      // check shows that delivery happens on the UI thread even when the emit came from another
      // thread.
      bridge().attach_page(label, [this, label = std::string(label)](const std::string& script) {
        EXPECT_TRUE(m_app.handle().is_ui_thread());
        m_delivered.emplace_back(label, script);
      });
    }
    // Drops the operations recorded while the windows were built, so that tests such as
    // WindowCommandsActOnTheCallingWindow see only their own.
    m_app.clear_operations();
  }

  static AppDefinition definition() {
    AppDefinition made = testing::test_definition();
    made.access = small_authority();
    return made;
  }

  Builder make_builder() {
    Builder builder;
    builder.plugin(std::make_unique<FakeDeepLink>());
    // Returning true means the dispatcher took the call; returning false leaves the call to be
    // reported as not found, as happens for shout.
    builder.command_dispatcher([this](CommandCall call) {
      if (call.name == "retry_connect") {
        call.answer.resolve(true);
        return true;
      }
      if (call.name == "later") {
        // Keeps a copy of the answer so that it can be resolved later, possibly on another thread,
        // and records which access entries admitted the call.
        m_later = std::make_unique<Answer>(call.answer);
        m_later_admitted = call.admitted;
        return true;
      }
      // Taken and dropped without an answer.
      return call.name == "drop";
    });
    return builder;
  }

  // Reaches the bridge through the app's core, so that tests can receive calls and inspect
  // subscriptions directly.
  ScriptBridge& bridge() { return detail::core_of(m_app.handle()).bridge(); }

  // The defaults describe an unsandboxed built-in page in window main whose document id is
  // PAGE_DOCUMENT.
  struct Page {
    std::string window = "main";
    std::string url = std::string(BUILTIN_PAGE);
    std::optional<std::string> document = std::nullopt;  // the shown URL when nothing
    std::optional<std::string> origin = std::nullopt;    // the document's URL's origin when nothing
    std::string document_id = std::string(PAGE_DOCUMENT);
  };

  // Sends `text` as the page `page` and waits for the answer.
  json send(const Page& page, std::string text) {
    // Shared ownership lets the callback stay valid even if it runs after this function has
    // returned.
    auto answer = std::make_shared<std::optional<std::string>>();
    // document falls back to the shown URL, so both name the same document unless a test gives
    // another.
    bridge().receive(incoming(page.window, page.url, page.document.value_or(page.url),
                              std::move(text), page.origin, page.document_id),
                     [this, answer](std::string reply) {
                       EXPECT_TRUE(m_app.handle().is_ui_thread());
                       // The bridge must answer each call exactly once.
                       EXPECT_FALSE(answer->has_value()) << "answered twice";
                       *answer = std::move(reply);
                     });
    // If the wait fails, the failure is recorded and a null json is returned instead of a parsed
    // answer.
    EXPECT_TRUE(m_app.run_until([&] { return answer->has_value(); }));
    return answer->has_value() ? json::parse(**answer) : json();
  }

  json call(const Page& page, std::string_view command, json args = nullptr) {
    // Every call uses id 41, which ok() expects back.
    return send(page, json{{"id", 41}, {"command", command}, {"args", std::move(args)}}.dump());
  }
  json call(std::string_view command, json args = nullptr) {
    return call(Page{}, command, std::move(args));
  }

  // Before the application, whose dispatcher keeps what it takes in them.
  std::vector<std::pair<std::string, std::string>> m_delivered;
  std::unique_ptr<Answer> m_later;
  json m_later_admitted;
  TestApp m_app;
};

json ok(json value) { return {{"id", 41}, {"ok", true}, {"value", std::move(value)}}; }

::testing::AssertionResult failed_with(const json& answer, std::string_view part) {
  // A missing ok member counts as true, so only an explicit ok of false goes on to the error
  // check.
  if (answer.value("ok", true)) return ::testing::AssertionFailure() << "answered " << answer;
  const auto error = answer.value("error", std::string());
  // The error need only contain part, so callers pass a distinctive piece of the message.
  if (error.find(part) == std::string::npos) {
    return ::testing::AssertionFailure() << "error \"" << error << "\" lacks \"" << part << "\"";
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ScriptBridgeTest, ABuiltinPageCallsAShellCommandAndGetsItsAnswer) {
  // The dispatcher resolves true for retry_connect whatever args hold.
  EXPECT_EQ(call("retry_connect", {{"ignored", 1}}), ok(true));
}

struct Admission {
  std::string name;
  std::string window;
  std::string url;
  std::optional<std::string> document;
  std::string command;
  // Empty: admitted; otherwise the reason of the refusal.
  std::string refusal;
  // The document's origin; its URL's when nothing.
  std::optional<std::string> origin = std::nullopt;
  friend void PrintTo(const Admission& c, std::ostream* out) { *out << c.name; }
};

class Admissions : public ScriptBridgeTest, public ::testing::WithParamInterface<Admission> {};

TEST_P(Admissions, Table) {
  const auto& c = GetParam();
  // Page is filled by position, so these fields must keep Page's declared order; document_id stays
  // PAGE_DOCUMENT.
  const json answer = call(Page{c.window, c.url, c.document, c.origin}, c.command);
  if (c.refusal.empty()) {
    // Admitted: answered by its command, or not found when no command takes it.
    EXPECT_EQ(answer.value("error", std::string()).find(" refused: "), std::string::npos) << answer;
  } else {
    // The full message reads command KEY refused: REASON, e.g. command Retry_connect refused:
    // command not allowed by the access table.
    EXPECT_TRUE(failed_with(answer, "command " + c.command + " refused: " + c.refusal));
  }
}

const std::string builtin(BUILTIN_PAGE);
const std::string allowed(ALLOWED_REMOTE);
const std::string refused(REFUSED_REMOTE);

// Keys are matched exactly, case and trailing blanks included. A document that differs from the
// shown URL is reported as being replaced, a null origin as opaque, and an origin other than the
// URL's own as a mismatch.
INSTANTIATE_TEST_SUITE_P(
    Table, Admissions,
    ::testing::Values(
        Admission{"BuiltinBareCommand", "main", builtin, {}, "retry_connect", ""},
        Admission{"BuiltinModuleCommand", "main", builtin, {}, "plugin:app|name", ""},
        Admission{"RemoteOnAnAllowedOrigin", "main", allowed, {}, "plugin:app|name", ""},
        Admission{"RemoteOnAnAllowedOriginBareCommand", "main", allowed, {}, "retry_connect", ""},
        Admission{"KeyInOtherCase",
                  "main",
                  builtin,
                  {},
                  "Retry_connect",
                  "command not allowed by the access table"},
        Admission{"ModuleInOtherCase",
                  "main",
                  builtin,
                  {},
                  "plugin:App|name",
                  "command not allowed by the access table"},
        Admission{"KeyWithTrailingBlank",
                  "main",
                  builtin,
                  {},
                  "retry_connect ",
                  "command not allowed by the access table"},
        Admission{"ModuleKeyWithTrailingBlank",
                  "main",
                  builtin,
                  {},
                  "plugin:app|name ",
                  "command not allowed by the access table"},
        Admission{"KeyNotInTheTable",
                  "main",
                  builtin,
                  {},
                  "plugin:window|set_title",
                  "command not allowed by the access table"},
        Admission{"OtherWindow",
                  "other",
                  builtin,
                  {},
                  "retry_connect",
                  "command not allowed from this page or window"},
        Admission{"RefusedOrigin",
                  "main",
                  refused,
                  {},
                  "retry_connect",
                  "command not allowed from this page or window"},
        Admission{"ShellScriptOnAnotherHost",
                  "main",
                  "kelvorin-shell://elsewhere/offline.html",
                  {},
                  "retry_connect",
                  "command not allowed from this page or window"},
        Admission{
            "PageContextIsOnlyTheBuiltinOne", "main", builtin, {}, "plugin:opener|open_url", ""},
        Admission{"RemotePageWithoutARemoteEntry",
                  "main",
                  allowed,
                  {},
                  "plugin:opener|open_url",
                  "command not allowed from this page or window"},
        Admission{"SubframeDocument", "main", allowed, "http://127.0.0.1:8123/frame.html",
                  "retry_connect", "the calling page is being replaced"},
        Admission{"PreviousPageWhileABuiltinPageLoads", "main", builtin, refused, "retry_connect",
                  "the calling page is being replaced"},
        // Each would be admitted with the origin of its URL.
        Admission{"SandboxedBuiltinPage",
                  "main",
                  builtin,
                  {},
                  "retry_connect",
                  "the calling page has an opaque origin",
                  "null"},
        Admission{"SandboxedRemotePage",
                  "main",
                  allowed,
                  {},
                  "plugin:app|name",
                  "the calling page has an opaque origin",
                  "null"},
        Admission{"RemotePageReportingTheBuiltinOrigin",
                  "main",
                  allowed,
                  {},
                  "plugin:app|name",
                  "the calling page's origin is not the origin of its URL",
                  "kelvorin-shell://localhost"},
        Admission{"PageWithoutAUrl",
                  "main",
                  "",
                  {},
                  "retry_connect",
                  "the calling page has no valid URL"}),
    [](const auto& info) { return info.param.name; });

TEST_F(ScriptBridgeTest, AnApplicationWithoutAnAccessTableRefusesEverything) {
  // A TestApp without the fixture's definition has no access table, so even retry_connect is
  // refused.
  TestApp bare;
  bare.start();
  auto answer = std::make_shared<std::optional<std::string>>();
  detail::core_of(bare.handle())
      .bridge()
      .receive(incoming("main", builtin, builtin, R"({"id":1,"command":"retry_connect"})"),
               [answer](std::string text) { *answer = std::move(text); });
  ASSERT_TRUE(bare.run_until([&] { return answer->has_value(); }));
  EXPECT_TRUE(failed_with(json::parse(**answer), "no access table"));
}

TEST_F(ScriptBridgeTest, MalformedCallsAreRejectedAndTheNextCallStillWorks) {
  // Empty text, a non-object, a call without an id, a call without a command, and text that does
  // not parse each fail as malformed.
  for (const std::string text :
       {"", "[]", "{\"command\":\"retry_connect\"}", "{\"id\":1}", "\xff"}) {
    const json answer = send(Page{}, text);
    // The answer echoes an id only when one can be read from the call; otherwise the id is null.
    EXPECT_EQ(answer["id"], text == "{\"id\":1}" ? json(1) : json()) << text;
    EXPECT_TRUE(failed_with(answer, "malformed call")) << text;
  }
  const std::string huge =
      R"({"id":2,"command":"retry_connect","args":{"a":")" + std::string(1 << 20, 'x') + "\"}}";
  EXPECT_TRUE(failed_with(send(Page{}, huge), "larger than 1 MiB"));
  // The bridge still answers normally after the rejections.
  EXPECT_EQ(call("retry_connect"), ok(true));
}

TEST_F(ScriptBridgeTest, CommandsNobodyTakesAreNotFound) {
  // The table admits both keys, but nothing takes them.
  EXPECT_TRUE(failed_with(call("shout"), "command shout not found"));
  EXPECT_TRUE(failed_with(call("plugin:nobody|call"), "command plugin:nobody|call not found"));
}

TEST_F(ScriptBridgeTest, AdmittedCommandsThatTheShellDoesNotOfferAreNotSupported) {
  for (const char* key :
       {"plugin:menu|new", "plugin:app|bundle_type", "plugin:window|title", "plugin:event|shout"}) {
    // These keys pass the access table but name commands the shell does not offer, which is a
    // different error from not found.
    EXPECT_TRUE(failed_with(call(key), std::string("command ") + key + " is not supported"));
  }
}

TEST_F(ScriptBridgeTest, PluginCommandsReachThePluginOfThatName) {
  // The plugin:NAME|COMMAND form routes to the plug-in whose name() is NAME, here FakeDeepLink.
  EXPECT_EQ(call("plugin:deep-link|get_current"),
            ok(json::array({"kelvorin://auth/callback?code=1"})));
}

TEST_F(ScriptBridgeTest, AnAnswerGivenLaterOnAnotherThreadReachesThePageOnTheUiThread) {
  auto answer = std::make_shared<std::optional<std::string>>();
  bridge().receive(incoming("main", builtin, builtin, R"({"id":"w","command":"later"})"),
                   [this, answer](std::string text) {
                     EXPECT_TRUE(m_app.handle().is_ui_thread());
                     *answer = std::move(text);
                   });
  // Lets the bridge hand the call to the dispatcher, which stores the answer in m_later without
  // resolving it.
  m_app.run_until_idle();
  ASSERT_TRUE(m_later);
  EXPECT_FALSE(answer->has_value());
  // Resolving on a worker thread does not run the page callback there; the answer waits for the UI
  // thread's loop.
  std::thread([later = std::move(m_later)] { later->resolve("from a worker"); }).join();
  EXPECT_FALSE(answer->has_value());  // not before the UI thread runs
  ASSERT_TRUE(m_app.run_until([&] { return answer->has_value(); }));
  // The string id w comes back as it was given.
  EXPECT_EQ(json::parse(**answer), (json{{"id", "w"}, {"ok", true}, {"value", "from a worker"}}));
}

TEST_F(ScriptBridgeTest, ACallTakenAndDroppedIsRejected) {
  EXPECT_TRUE(failed_with(call("drop"), "dropped without an answer"));
}

TEST_F(ScriptBridgeTest, TheCommandLearnsWhichEntriesAdmittedIt) {
  auto answer = std::make_shared<std::optional<std::string>>();
  bridge().receive(incoming("main", allowed, allowed, R"({"id":1,"command":"later"})"),
                   [answer](std::string text) { *answer = std::move(text); });
  m_app.run_until_idle();
  ASSERT_TRUE(m_later);
  EXPECT_EQ(m_later_admitted, (json{{"entries", json::array({{{"origin", "http://127.0.0.1:*"},
                                                              {"windows", {"main"}},
                                                              {"webviews", json::array()}}})},
                                    {"global_scope", nullptr}}));
  // Answers the held call before the fixture ends.
  m_later->resolve(nullptr);
}

TEST_F(ScriptBridgeTest, WindowCommandsActOnTheCallingWindow) {
  EXPECT_EQ(call("plugin:window|is_maximized"), ok(false));
  EXPECT_EQ(call("plugin:window|toggle_maximize"), ok(nullptr));
  EXPECT_EQ(call("plugin:window|is_maximized"), ok(true));
  // internal_toggle_maximize is recorded as toggle_maximize, as the operations list below shows.
  EXPECT_EQ(call("plugin:window|internal_toggle_maximize"), ok(nullptr));
  EXPECT_EQ(call("plugin:window|is_maximized"), ok(false));
  EXPECT_EQ(call("plugin:window|minimize"), ok(nullptr));
  EXPECT_EQ(call("plugin:window|start_dragging"), ok(nullptr));
  // Every operation names main, the window whose page made the call.
  EXPECT_EQ(m_app.operations(), (TestApp::Operations{{"is_maximized", "main"},
                                                     {"toggle_maximize", "main"},
                                                     {"is_maximized", "main"},
                                                     {"toggle_maximize", "main"},
                                                     {"is_maximized", "main"},
                                                     {"minimize", "main"},
                                                     {"start_dragging", "main"}}));
}

TEST_F(ScriptBridgeTest, AFailedWindowOperationRejectsWithItsError) {
  m_app.fail("minimize", "main", Error("the window manager said no"));
  EXPECT_TRUE(failed_with(call("plugin:window|minimize"), "the window manager said no"));
}

TEST_F(ScriptBridgeTest, CloseAnswersFirstAndThenClosesTheWindow) {
  // The ok answer comes first; the close is recorded only once the loop runs again.
  EXPECT_EQ(call("plugin:window|close"), ok(nullptr));
  m_app.run_until_idle();
  EXPECT_EQ(m_app.operations(), (TestApp::Operations{{"close", "main"}}));
}

TEST_F(ScriptBridgeTest, AppCommandsAnswerFromTheConfiguration) {
  EXPECT_EQ(call("plugin:app|name"), ok("Kelvorin"));
  EXPECT_EQ(call("plugin:app|version"), ok("1.1.3"));
  EXPECT_EQ(call("plugin:app|identifier"), ok("dev.kelvorin.test"));
}

// The events delivered to the document `document` of `label`, as {event, payload} values.
std::vector<json> events_for(const std::vector<std::pair<std::string, std::string>>& delivered,
                             std::string_view label, std::string_view document = PAGE_DOCUMENT) {
  std::vector<json> events;
  for (const auto& [to, script] : delivered) {
    const auto read = read_delivery(script);
    EXPECT_TRUE(read) << script;
    if (to != label || !read || read->document != document) continue;
    events.push_back(json::parse(read->text, nullptr, false));
  }
  return events;
}

TEST_F(ScriptBridgeTest, NativeAndPageEmitsReachThePagesThatListen) {
  // listen answers with the handler id; main's page now listens to ping under PAGE_DOCUMENT.
  EXPECT_EQ(call("plugin:event|listen", {{"event", "ping"}, {"handler", 3}}), ok(3));
  std::vector<std::string> native;
  m_app.handle().listen("ping", [&](const std::string& payload) { native.push_back(payload); });

  m_app.handle().emit("ping", R"({"n":1})");
  EXPECT_EQ(call("plugin:event|emit", {{"event", "ping"}, {"payload", {{"n", 2}}}}), ok(nullptr));
  // No page listens to pong, so nothing is delivered for it.
  m_app.handle().emit("pong", "1");
  m_app.run_until_idle();

  // Native listeners hear both the native emit and the page's emit.
  EXPECT_EQ(native, (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
  EXPECT_EQ(events_for(m_delivered, "main"),
            (std::vector<json>{{{"event", "ping"}, {"payload", {{"n", 1}}}},
                               {{"event", "ping"}, {"payload", {{"n", 2}}}}}));
  EXPECT_TRUE(events_for(m_delivered, "other").empty());
}

// A page's payload goes on as the page wrote it: members in its order, numbers as written.
TEST_F(ScriptBridgeTest, APagesPayloadGoesOnAsThePageWroteIt) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "ping"}, {"handler", 1}}), ok(1));
  std::vector<std::string> native;
  m_app.handle().listen("ping", [&](const std::string& payload) { native.push_back(payload); });
  const std::string payload = R"({"z":1, "a":[1.50,-0,"\u00e9'\\"],"a":{}})";
  // The args hold payload twice; the later one is passed on, as the delivered text shows.
  EXPECT_EQ(send(Page{}, R"({"id":41,"command":"plugin:event|emit","args":{"payload":[0],)"
                         R"("event":"ping","payload":)" +
                             payload + "}}"),
            ok(nullptr));
  EXPECT_EQ(send(Page{}, R"({"id":41,"command":"plugin:event|emit_to","args":{"target":"main",)"
                         R"("event":"ping","payload":)" +
                             payload + "}}"),
            ok(nullptr));
  m_app.run_until_idle();
  EXPECT_EQ(native, std::vector<std::string>{payload});
  // One delivery comes from emit and one from emit_to main.
  ASSERT_EQ(m_delivered.size(), 2u);
  for (const auto& [to, script] : m_delivered) {
    const auto read = read_delivery(script);
    ASSERT_TRUE(read) << script;
    EXPECT_EQ(read->text, R"({"event":"ping","payload":)" + payload + "}");
  }
}

TEST_F(ScriptBridgeTest, EmitsFromAnotherThreadAreDeliveredOnTheUiThread) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "ping"}, {"handler", 1}}), ok(1));
  // An emit from another thread only queues its delivery until the UI thread runs.
  std::thread([app = m_app.handle()] { app.emit("ping", "[1,2]"); }).join();
  EXPECT_TRUE(m_delivered.empty());
  m_app.run_until_idle();
  EXPECT_EQ(events_for(m_delivered, "main"),
            (std::vector<json>{{{"event", "ping"}, {"payload", {1, 2}}}}));
}

TEST_F(ScriptBridgeTest, EmitToReachesOnlyTheTargetAndNoNativeListener) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "ping"}, {"handler", 1}}), ok(1));
  // other's page has an empty document id, which events_for reads back below with "".
  EXPECT_EQ(call(Page{.window = "other", .document_id = ""}, "plugin:event|listen",
                 {{"event", "ping"}, {"handler", 9}}),
            ok(9));
  bool native = false;
  m_app.handle().listen("ping", [&](const std::string&) { native = true; });

  EXPECT_EQ(
      call("plugin:event|emit_to", {{"target", "other"}, {"event", "ping"}, {"payload", "x"}}),
      ok(nullptr));
  // An unknown target still answers ok and delivers nothing.
  EXPECT_EQ(call("plugin:event|emit_to", {{"target", "nobody"}, {"event", "ping"}}), ok(nullptr));
  m_app.run_until_idle();
  // emit_to skips native listeners.
  EXPECT_FALSE(native);
  EXPECT_TRUE(events_for(m_delivered, "main").empty());
  EXPECT_EQ(events_for(m_delivered, "other", ""),
            (std::vector<json>{{{"event", "ping"}, {"payload", "x"}}}));
}

// Each event names the document that listens to it, whose relay alone takes it: one that
// was on its way while the window moved on (the new document has its own name) reaches
// nobody there, whether or not the new document listens to that event.
TEST_F(ScriptBridgeTest, EventsNameTheDocumentThatListens) {
  const Page first{.document_id = "first"};
  const Page second{.document_id = "second"};
  EXPECT_EQ(call(first, "plugin:event|listen", {{"event", "x"}, {"handler", 1}}), ok(1));
  EXPECT_EQ(call(second, "plugin:event|listen", {{"event", "y"}, {"handler", 1}}), ok(1));
  EXPECT_EQ(call(first, "plugin:event|emit", {{"event", "x"}, {"payload", 1}}), ok(nullptr));
  m_app.handle().emit("y", "2");
  EXPECT_EQ(
      call(second, "plugin:event|emit_to", {{"target", "main"}, {"event", "x"}, {"payload", 3}}),
      ok(nullptr));
  // A document that stops listening ends only its own subscription.
  EXPECT_EQ(call(second, "plugin:event|unlisten", {{"event", "x"}, {"handler", 1}}), ok(nullptr));
  m_app.handle().emit("x", "4");
  m_app.run_until_idle();
  // first receives 1, 3 and 4: second's unlisten of x with handler 1 did not end first's
  // subscription. second gets only y.
  EXPECT_EQ(events_for(m_delivered, "main", "first"),
            (std::vector<json>{{{"event", "x"}, {"payload", 1}},
                               {{"event", "x"}, {"payload", 3}},
                               {{"event", "x"}, {"payload", 4}}}));
  EXPECT_EQ(events_for(m_delivered, "main", "second"),
            (std::vector<json>{{{"event", "y"}, {"payload", 2}}}));
}

// A document's subscriptions are bounded in number and by the length of their names; a
// refusal names the bound, and what is refused takes no room.
TEST_F(ScriptBridgeTest, ADocumentsSubscriptionsAreBounded) {
  // The longest name admitted; the refusals below name it as 256 bytes.
  const std::string longest(MAX_EVENT_NAME_BYTES, 'e');
  struct Case {
    std::string event;
    std::string refusal;  // empty: admitted
  } names[] = {
      {longest, ""},
      {longest + "e", "refused: the event name is longer than 256 bytes"},
      {std::string((1 << 20) - 64, 'e'), "refused: the event name is longer than 256 bytes"},
  };
  for (const auto& c : names) {
    const json answer = call("plugin:event|listen", {{"event", c.event}, {"handler", 1}});
    if (c.refusal.empty()) {
      EXPECT_EQ(answer, ok(1));
    } else {
      EXPECT_TRUE(failed_with(answer, c.refusal));
      // A refused name leaves no subscription behind.
      EXPECT_FALSE(bridge().subscriptions().listens("main", c.event));
    }
  }

  // The longest name holds one subscription; fill the rest with handlers of another event.
  for (std::uint64_t handler = 1; handler < MAX_DOCUMENT_SUBSCRIPTIONS; ++handler) {
    ASSERT_EQ(call("plugin:event|listen", {{"event", "many"}, {"handler", handler}}), ok(handler));
  }
  const json next = {{"event", "more"}, {"handler", 1}};
  EXPECT_TRUE(failed_with(call("plugin:event|listen", next),
                          "refused: the page holds 1024 subscriptions already"));
  // Listening again as before takes no room; another document has room of its own.
  EXPECT_EQ(call("plugin:event|listen", {{"event", "many"}, {"handler", 1}}), ok(1));
  EXPECT_EQ(call(Page{.document_id = "next"}, "plugin:event|listen", next), ok(1));
  // Room comes back as subscriptions end, and with a new page.
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "many"}, {"handler", 1}}), ok(nullptr));
  EXPECT_EQ(call("plugin:event|listen", next), ok(1));
  // Unlistening many/1 freed one slot, which more/1 took again, so more/2 is refused.
  EXPECT_TRUE(failed_with(call("plugin:event|listen", {{"event", "more"}, {"handler", 2}}),
                          "1024 subscriptions"));
  // page_replaced ends main's subscriptions even though the document id stays the same, so the
  // next listen succeeds.
  bridge().page_replaced("main");
  EXPECT_EQ(call("plugin:event|listen", {{"event", "more"}, {"handler", 2}}), ok(2));
}

TEST_F(ScriptBridgeTest, UnlistenAndANewPageEndSubscriptions) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "a"}, {"handler", 1}}), ok(1));
  EXPECT_EQ(call("plugin:event|listen", {{"event", "a"}, {"handler", 2}}), ok(2));
  EXPECT_EQ(call("plugin:event|listen", {{"event", "b"}, {"handler", 3}}), ok(3));
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "a"}, {"handler", 1}}), ok(nullptr));
  EXPECT_TRUE(bridge().subscriptions().listens("main", "a"));
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "a"}, {"handler", 2}}), ok(nullptr));
  EXPECT_FALSE(bridge().subscriptions().listens("main", "a"));
  EXPECT_TRUE(bridge().subscriptions().listens("main", "b"));

  // After page_replaced, no page in main listens to b, so the emit delivers nothing.
  bridge().page_replaced("main");
  m_app.handle().emit("b", "1");
  m_app.run_until_idle();
  EXPECT_TRUE(m_delivered.empty());
}

TEST_F(ScriptBridgeTest, EventCommandsCheckTheirArguments) {
  EXPECT_TRUE(failed_with(call("plugin:event|listen", {{"handler", 1}}), "needs an event name"));
  EXPECT_TRUE(failed_with(call("plugin:event|listen", {{"event", ""}, {"handler", 1}}),
                          "needs an event name"));
  // Handler ids must be non-negative integers below 2^53; a negative number, a fraction, a string
  // and 2^53 itself are all refused.
  for (const json& handler : {json(-1), json(1.5), json("1"), json(std::uint64_t{1} << 53)}) {
    EXPECT_TRUE(failed_with(call("plugin:event|listen", {{"event", "a"}, {"handler", handler}}),
                            "needs a handler id"))
        << handler;
  }
  // args given as an array have no event member.
  EXPECT_TRUE(failed_with(call("plugin:event|emit", json::array({"a"})), "needs an event name"));
  EXPECT_TRUE(failed_with(call("plugin:event|emit_to", {{"event", "a"}}), "needs a target label"));
  EXPECT_FALSE(bridge().subscriptions().listens("main", "a"));
}

TEST_F(ScriptBridgeTest, APayloadThatIsNotJsonOrLargerThanACallCouldCarryReachesNoPage) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "a"}, {"handler", 1}}), ok(1));
  std::vector<std::size_t> native;
  m_app.handle().listen("a", [&](const std::string& payload) { native.push_back(payload.size()); });
  // A JSON string of `bytes` bytes, quotes included.
  const auto text_of = [](std::size_t bytes) { return '"' + std::string(bytes - 2, 'x') + '"'; };
  m_app.handle().emit("a", "{not json");
  // A payload one byte over MAX_ARGS_BYTES reaches no page, while one of exactly MAX_ARGS_BYTES
  // does.
  m_app.handle().emit("a", text_of(MAX_ARGS_BYTES + 1));
  m_app.handle().emit("a", text_of(MAX_ARGS_BYTES));
  m_app.run_until_idle();
  const auto events = events_for(m_delivered, "main");
  ASSERT_EQ(events.size(), 1u);
  // The delivered string is MAX_ARGS_BYTES long minus its two quotes.
  EXPECT_EQ(events[0]["payload"].get<std::string>().size(), MAX_ARGS_BYTES - 2);
  // Native listeners hear every payload.
  EXPECT_EQ(native, (std::vector<std::size_t>{9, MAX_ARGS_BYTES + 1, MAX_ARGS_BYTES}));
}

TEST_F(ScriptBridgeTest, AWindowsResizeReachesItsOwnListeningPage) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", RESIZED_EVENT}, {"handler", 5}}), ok(5));
  // other does not listen to the resize event, so its resize reaches no page.
  m_app.send(run_event::WindowEvent{
      .label = "other", .kind = run_event::WindowEventKind::Resized, .size = {640, 480}});
  m_app.send(run_event::WindowEvent{
      .label = "main", .kind = run_event::WindowEventKind::Resized, .size = {1280.5, 800}});
  m_app.run_until_idle();
  // The fractional width passes through as a number.
  EXPECT_EQ(events_for(m_delivered, "main"),
            (std::vector<json>{
                {{"event", RESIZED_EVENT}, {"payload", {{"width", 1280.5}, {"height", 800}}}}}));
  EXPECT_TRUE(events_for(m_delivered, "other").empty());
}

TEST_F(ScriptBridgeTest, AClosedWindowGetsNoMoreEvents) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "a"}, {"handler", 1}}), ok(1));
  // After close_window, main gets no events, and later calls from it fail with a message
  // containing has closed.
  m_app.close_window("main");
  m_app.handle().emit("a", "1");
  m_app.run_until_idle();
  EXPECT_TRUE(m_delivered.empty());
  EXPECT_TRUE(failed_with(call("plugin:window|minimize"), "has closed"));
}

}  // namespace
}  // namespace kelvorin::shell::bridge
