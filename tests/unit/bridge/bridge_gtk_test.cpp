// The script bridge in the GTK runtime, under a virtual display in a loopback-only network
// (one process per test, started by tests/tools/with-display). The application is built on
// the real definition, so calls are admitted by the real access table; the pages are the
// tests' own. Pages report by setting their title to "done:" and a JSON value.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "gtk_test_support.h"
#include "map_page_provider.h"
#include "definition/build_app_definition.h"
#include "loopback_server.h"
#include "window_shell/builder.h"
#include "window_shell/builtin_pages/builtin_origin.h"
#include "window_shell/detail/app_core.h"
#include "window_shell/plugins/opener/opener_plugin.h"
#include "window_shell/window.h"
#include "x_display.h"

namespace kelvorin::shell {
namespace {

using nlohmann::json;

// Helpers that every test page loads first.
const std::string PRELUDE = R"js(<script>
  const B = window.__KELVORIN_BRIDGE__;
  function settle(promise) {
    return promise.then(value => ({ ok: value }), error => ({ error: String(error && error.message) }));
  }
  function done(value) { document.title = 'done:' + JSON.stringify(value); }
</script>)js";

std::string page(const std::string& body) {
  return "<!doctype html><meta charset=utf-8>" + PRELUDE + body;
}

using test::spin_until;

GtkWindow* toplevel() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(item->data))) found = GTK_WINDOW(item->data);
  }
  g_list_free(toplevels);
  return found;
}

WebKitWebView* main_view() {
  GtkWindow* window = toplevel();
  if (window == nullptr) return nullptr;
  GtkWidget* box = gtk_bin_get_child(GTK_BIN(window));
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  WebKitWebView* view = children != nullptr ? WEBKIT_WEB_VIEW(children->data) : nullptr;
  g_list_free(children);
  return view;
}

std::string title() { return test::title_of(main_view()); }

// Waits for a title that starts with `prefix` and returns the rest.
std::string wait_title(std::string_view prefix) {
  std::string found;
  spin_until([&] {
    found = title();
    return found.starts_with(prefix);
  });
  return found.starts_with(prefix) ? found.substr(prefix.size()) : "(title: " + found + ")";
}

// Waits for the title `expected` and returns the title then.
std::string wait_title_is(const std::string& expected) {
  spin_until([&] { return title() == expected; });
  return title();
}

json wait_done() {
  const std::string text = wait_title("done:");
  return json::parse(text, nullptr, false);
}

class BridgeGtkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (m_app) detail::core_of(m_app->handle()).shut_down();
  }

  // The real definition (configuration and access table) with the test's pages.
  static AppDefinition definition(test::MapPageProvider::Files pages) {
    AppDefinition made = definition::build_app_definition(definition::make_page_table());
    made.pages = std::make_shared<test::MapPageProvider>(std::move(pages));
    return made;
  }

  // The opener with its link-click script and the runtime's default handler, and a
  // dispatcher that takes retry_connect unless its arguments ask it to give the call back.
  AppHandle start(test::MapPageProvider::Files pages) {
    Builder builder;
    builder.plugin(std::make_unique<OpenerPlugin>(true));
    builder.command_dispatcher([this](CommandCall call) {
      if (call.name != "retry_connect") return false;
      if (call.args.is_object() && call.args.value("give_back", false)) return false;
      m_taken.push_back(call.args);
      call.answer.resolve({{"took", call.args}});
      return true;
    });
    auto app = test::build_ready(std::move(builder), definition(std::move(pages)));
    EXPECT_TRUE(app.has_value()) << app.error().message;
    m_app.emplace(std::move(*app));
    return m_app->handle();
  }

  Window open(std::string start_page, std::function<void(WindowSettings&)> adjust = {}) {
    WindowSettings settings;
    settings.label = "main";
    settings.start_page = std::move(start_page);
    settings.inner_size = {800, 600};
    settings.on_new_window = [this](const url::Url& url, const NewWindowFeatures&) {
      m_new_windows.emplace_back(url.href());
      return NewWindowAnswer::deny();
    };
    if (adjust) adjust(settings);
    auto window = build_window(m_app->handle(), std::move(settings));
    EXPECT_TRUE(window.has_value()) << window.error().message;
    EXPECT_TRUE(spin_until([] { return toplevel() != nullptr && main_view() != nullptr; }));
    return *window;
  }

  void expect_the_frame_is_kept_out(const std::string& top_url);

  std::optional<App> m_app;
  std::vector<json> m_taken;
  std::vector<std::string> m_new_windows;
};

TEST_F(BridgeGtkTest, ABuiltinPageCallsCommandsAndGetsTheirAnswers) {
  start({{"/calls.html", page(R"(<script>
    Promise.all([
      settle(B.invoke('retry_connect', { n: 1 })),
      settle(B.invoke('retry_connect', { give_back: true })),
      settle(B.app.name()),
      settle(B.window.current().isMaximized()),
      settle(B.invoke('plugin:opener|open_path', { path: '/' })),
      settle(B.invoke('Retry_connect')),
      settle(B.invoke('plugin:menu|new', {})),
    ]).then(done);
  </script>)")}});
  open("calls.html");
  const json results = wait_done();
  ASSERT_TRUE(results.is_array()) << results;
  ASSERT_EQ(results.size(), 7u) << results;
  EXPECT_EQ(results[0], (json{{"ok", {{"took", {{"n", 1}}}}}}));
  EXPECT_EQ(results[1], (json{{"error", "command retry_connect not found"}}));
  EXPECT_EQ(results[2], (json{{"ok", "Kelvorin"}}));
  EXPECT_EQ(results[3], (json{{"ok", false}}));
  EXPECT_EQ(results[4], (json{{"error",
                               "command plugin:opener|open_path refused: command not "
                               "allowed by the access table"}}));
  EXPECT_EQ(results[5], (json{{"error",
                               "command Retry_connect refused: command not allowed by "
                               "the access table"}}));
  EXPECT_EQ(results[6],
            (json{{"error", "command plugin:menu|new is not supported by this shell"}}));
  EXPECT_EQ(m_taken, (std::vector<json>{{{"n", 1}}}));
}

const std::string REMOTE_CALL = page(R"(<script>
  settle(B.invoke('retry_connect', { from: location.origin })).then(done);
</script>)");

TEST_F(BridgeGtkTest, ARemotePageOnAnAllowedOriginIsAdmitted) {
  test::LoopbackServer server("127.0.0.1", {{"/remote.html", REMOTE_CALL}});
  start({{"/index.html", page("")}});
  Window window = open("index.html");
  ASSERT_TRUE(window.navigate(*url::Url::parse(server.origin() + "/remote.html")));
  EXPECT_EQ(wait_done(), (json{{"ok", {{"took", {{"from", server.origin()}}}}}}));
}

TEST_F(BridgeGtkTest, ARemotePageOnARefusedOriginIsRefused) {
  test::LoopbackServer server("::1", {{"/remote.html", REMOTE_CALL}});
  start({{"/index.html", page("")}});
  Window window = open("index.html");
  ASSERT_TRUE(window.navigate(*url::Url::parse(server.origin() + "/remote.html")));
  EXPECT_EQ(wait_done(), (json{{"error",
                                "command retry_connect refused: command not allowed "
                                "from this page or window"}}));
  EXPECT_TRUE(m_taken.empty());
}

// A frame that tries every way to the bridge and reports what it met to the page.
const std::string FRAME_PAGE = R"(<!doctype html><script>
    const report = { webkit: typeof window.webkit, bridge: typeof window.__KELVORIN_BRIDGE__ };
    const call = from => JSON.stringify({ id: from, command: 'retry_connect', args: { from } });
    // Its own document has no relay; the page's document is out of reach; the relay does not
    // listen to messages.
    document.dispatchEvent(new CustomEvent('kelvorin-bridge:call', { detail: call('frame-own') }));
    try {
      parent.document.dispatchEvent(
          new CustomEvent('kelvorin-bridge:call', { detail: call('frame-parent') }));
      report.parent = 'dispatched';
    } catch (error) { report.parent = error.name; }
    try {
      window.webkit.messageHandlers.kelvorinBridge.postMessage(
          { page: 'http://127.0.0.1/', origin: 'http://127.0.0.1', call: call('frame-handler') });
      report.handler = 'posted';
    } catch (error) { report.handler = error.name; }
    top.postMessage(call('frame-message'), '*');
    top.postMessage({ report }, '*');
  </script>)";

// The page that embeds `frame` (an iframe element), calls once the frame has reported, and
// reports both.
std::string framing_page(const std::string& frame) {
  return page(R"(<script>
    addEventListener('message', event => {
      if (!event.data || !event.data.report) return;
      // Anything the frame had got through would have arrived before this call.
      settle(B.invoke('retry_connect', { from: 'top' }))
          .then(answer => done({ frame: event.data.report, answer }));
    });
  </script>)" +
              frame);
}

// Loads `top_url`, whose page frames FRAME_PAGE, and expects that only the page's own call
// got through.
void BridgeGtkTest::expect_the_frame_is_kept_out(const std::string& top_url) {
  start({{"/index.html", page("")}});
  Window window = open("index.html");
  ASSERT_TRUE(window.navigate(*url::Url::parse(top_url)));
  const json result = wait_done();
  EXPECT_EQ(result["frame"], (json{{"webkit", "undefined"},
                                   {"bridge", "undefined"},
                                   {"parent", "SecurityError"},
                                   {"handler", "TypeError"}}));
  EXPECT_EQ(result["answer"], (json{{"ok", {{"took", {{"from", "top"}}}}}}));
  EXPECT_EQ(m_taken, (std::vector<json>{{{"from", "top"}}}));
}

TEST_F(BridgeGtkTest, ACrossOriginFrameCanNeitherReachTheHandlerNorPoseAsTheRelay) {
  test::LoopbackServer frame_server("::1", {{"/frame.html", FRAME_PAGE}});
  test::LoopbackServer top_server(
      "127.0.0.1", {{"/top.html", framing_page(R"(<iframe src=")" + frame_server.origin() +
                                               R"(/frame.html"></iframe>)")}});
  expect_the_frame_is_kept_out(top_server.origin() + "/top.html");
}

// A document that a sandbox makes opaque keeps its URL, which the access table admits, and
// must get none of that URL's rights.
TEST_F(BridgeGtkTest, ADocumentThatASandboxMakesOpaqueIsRefused) {
  const std::string calls = page(R"(<script>
    // Its own world may claim another origin; the relay reads the document's.
    self.origin = location.origin;
    Promise.all([
      settle(B.invoke('retry_connect', { from: 'sandboxed' })),
      settle(B.opener.openUrl('mailto:someone@example.com')),
    ]).then(results => done({ origin: String(self.origin), results }));
  </script>)");
  test::LoopbackServer server(
      "127.0.0.1", {{"/sandboxed.html", calls}},
      {{"/sandboxed.html", {"Content-Security-Policy", "sandbox allow-scripts"}}});
  start({{"/index.html", page("")}});
  Window window = open("index.html");
  ASSERT_TRUE(window.navigate(*url::Url::parse(server.origin() + "/sandboxed.html")));
  const json result = wait_done();
  const std::string refusal = " refused: the calling page has an opaque origin";
  EXPECT_EQ(result["results"], (json{{{"error", "command retry_connect" + refusal}},
                                     {{"error", "command plugin:opener|open_url" + refusal}}}))
      << result;
  EXPECT_TRUE(m_taken.empty());
}

// A sandboxed frame of the page's own URL origin has an opaque one: it is as foreign as a
// frame of another site.
TEST_F(BridgeGtkTest, ASandboxedFrameOfThePagesOwnOriginCannotReachTheBridge) {
  test::LoopbackServer server(
      "127.0.0.1",
      {{"/frame.html", FRAME_PAGE},
       {"/top.html",
        framing_page(R"(<iframe sandbox="allow-scripts" src="/frame.html"></iframe>)")}});
  expect_the_frame_is_kept_out(server.origin() + "/top.html");
}

// A page that calls faster than it is answered: a bounded number of calls are under way
// or wait their turn, every further one is rejected at once, and nothing goes unanswered.
TEST_F(BridgeGtkTest, CallsPastTheBoundAreRejectedAndEveryCallIsAnswered) {
  start({{"/flood.html", page(R"(<script>
    const calls = [];
    for (let i = 0; i < 3000; i++) calls.push(settle(B.invoke('retry_connect', { n: i })));
    Promise.all(calls).then(results => {
      const count = {};
      results.forEach(r => { const key = r.error || 'ok'; count[key] = (count[key] || 0) + 1; });
      // The page is heard again once the queue has drained.
      settle(B.invoke('retry_connect', { n: 'after' })).then(after => done({ count, after }));
    });
  </script>)")}});
  open("flood.html");
  const json result = wait_done();
  // 32 under way and 1024 waiting when the loop ends; the loop does not yield before that.
  EXPECT_EQ(
      result["count"],
      (json{{"ok", 1056},
            {"command retry_connect refused: too many calls are waiting for an answer", 1944}}))
      << result;
  EXPECT_EQ(result["after"], (json{{"ok", {{"took", {{"n", "after"}}}}}}));
  ASSERT_EQ(m_taken.size(), 1057u);
  // In the order they were made.
  for (std::size_t i = 0; i < 1056; ++i) ASSERT_EQ(m_taken[i], (json{{"n", i}}));
}

TEST_F(BridgeGtkTest, MalformedCallsAreRejectedAndThePageGoesOn) {
  start({{"/malformed.html", page(R"(<script>
    const answers = [];
    document.addEventListener('kelvorin-bridge:answer', event => {
      answers.push(JSON.parse(event.detail));
      if (answers[answers.length - 1].id === 'last') done(answers);
    });
    const send = detail => document.dispatchEvent(new CustomEvent('kelvorin-bridge:call', { detail }));
    send('not json');
    send('[]');
    send('{}');
    send('{"id":5}');
    send('{"id":6,"command":7}');
    send(JSON.stringify({ id: 7, command: 'retry_connect', args: { big: 'x'.repeat(2 << 20) } }));
    send(JSON.stringify({ id: 8, command: 'retry_connect', args: 'text' }));
    send({ id: 9, command: 'retry_connect' });  // not text: the relay passes it over
    // A reader that stopped at the NUL would run the call before it.
    send('{"id":10,"command":"retry_connect","args":{"n":1}}\u0000garbage');
    send(JSON.stringify({ id: 'last', command: 'retry_connect', args: { n: 2 } }));
  </script>)")}});
  open("malformed.html");
  const json answers = wait_done();
  ASSERT_TRUE(answers.is_array()) << answers;
  std::vector<json> ids;
  for (const json& answer : answers) {
    ids.push_back(answer["id"]);
    if (answer["id"] != "last") {
      EXPECT_FALSE(answer["ok"].get<bool>()) << answer;
      EXPECT_TRUE(answer["error"].get<std::string>().starts_with("malformed call: ")) << answer;
    }
  }
  // The call over the size limit is refused by the relay, which reads its id, at once and so
  // ahead of the shell's answers.
  EXPECT_EQ(ids, (std::vector<json>{7, nullptr, nullptr, nullptr, 5, 6, 8, nullptr, "last"}));
  EXPECT_EQ(answers[0]["error"], "malformed call: the call is larger than 1 MiB");
  EXPECT_EQ(answers[7]["error"], "malformed call: the call holds a NUL byte");
  EXPECT_EQ(answers.back()["value"], (json{{"took", {{"n", 2}}}}));
  EXPECT_EQ(m_taken, (std::vector<json>{{{"n", 2}}}));
}

// The relay refuses calls over the size limit before it posts them; a message that arrives
// all the same, posted in the relay's own world, is refused by the shell: by its length
// before it is read, or by its UTF-8 size, which its length undercounts.
TEST_F(BridgeGtkTest, TheShellRefusesACallOverTheLimitThatPassedTheRelay) {
  start({{"/index.html", page("<script>document.title = 'ready'</script>")}});
  open("index.html");
  ASSERT_EQ(wait_title_is("ready"), "ready");
  const std::string post = R"js(
    const big = JSON.stringify({ id: 1, command: 'retry_connect', args: { a: 'x'.repeat(3 << 20) } });
    const wide = JSON.stringify({ id: 2, command: 'retry_connect', args: { a: '\u00e9'.repeat(600000) } });
    const send = call => window.webkit.messageHandlers.kelvorinBridge.postMessage(
        { page: location.href, origin: self.origin, call });
    Promise.all([send(big), send(wide)]).then(answers => {
      document.title = 'done:' + JSON.stringify(answers.map(answer => JSON.parse(answer)));
    });
  )js";
  webkit_web_view_evaluate_javascript(main_view(), post.c_str(), -1, "kelvorin-bridge", nullptr,
                                      nullptr, nullptr, nullptr);
  const json refusal = {
      {"id", nullptr}, {"ok", false}, {"error", "malformed call: the call is larger than 1 MiB"}};
  EXPECT_EQ(wait_done(), (json{refusal, refusal}));
  EXPECT_TRUE(m_taken.empty());
}

TEST_F(BridgeGtkTest, EventsTravelBetweenNativeCodeAndPages) {
  AppHandle app = start({{"/events.html", page(R"(<script>
    B.listen('native-ping', payload => {
      B.emit('page-pong', { got: payload });
    }).then(() => { document.title = 'listening'; });
  </script>)")}});
  std::vector<std::string> pongs;
  app.listen("page-pong", [&](const std::string& payload) { pongs.push_back(payload); });
  open("events.html");
  ASSERT_EQ(wait_title("listening"), "");
  app.emit("native-ping", R"({"n":1})");
  ASSERT_TRUE(spin_until([&] { return !pongs.empty(); }));
  EXPECT_EQ(pongs, (std::vector<std::string>{R"({"got":{"n":1}})"}));
}

// Payloads whose text is hard to carry into a script, from native code and from the page's
// own emit: each reaches the listener as JSON.parse reads its text (for the page's own
// emit: as JSON carries what it sent), the engine's own string and number forms included.
TEST_F(BridgeGtkTest, EventPayloadsArriveAsTheirJsonTextReads) {
  const std::vector<std::string> payloads = {
      R"("it's \"quoted\", back\\slashed \\' and \\\\")",
      "\"line \xE2\x80\xA8 and paragraph \xE2\x80\xA9 separators, escaped \\u2028\\u2029\"",
      R"("</script><script>document.title = 'taken'</script><!--")",
      R"("'); document.title = 'taken'; ('")",
      R"({"__proto__": {"polluted": true}, "constructor": 1, "a": {"__proto__": null}})",
      std::string(120, '[') + "1" + std::string(120, ']'),
      R"([1.7976931348623157e308, -0, 12345678901234567890123, 5e-324, 0.1, -1.5E-7, 9007199254740993])",
      "[1,\r\n\t2 ,\n 3\r]",
      "\"\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80 \\ud83d\\ude00 \\u0000 \\u00e9 \\/\"",
      R"("")",
      "null",
  };
  AppHandle app = start({{"/payloads.html", page(R"(<script>
    // Alike as values: same types, numbers by Object.is, same own keys in the same order,
    // same prototypes.
    function same(a, b) {
      if (typeof a !== typeof b) return false;
      if (typeof a === 'number') return Object.is(a, b);
      if (a === null || b === null || typeof a !== 'object') return a === b;
      if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
      const keys = Object.getOwnPropertyNames(a);
      const others = Object.getOwnPropertyNames(b);
      return keys.length === others.length &&
          keys.every((key, i) => key === others[i] && same(a[key], b[key]));
    }
    const got = [];
    let want = null;  // set by the test: the payload texts, as JSON.parse reads them
    let own = false;
    function check() {
      if (want === null || got.length < want.length) return;
      const seen = got.splice(0).map((payload, i) =>
          same(payload, own ? JSON.parse(JSON.stringify(want[i])) : want[i]));
      if (own) return done({ native: window.native, own: seen, title: document.title });
      window.native = seen;
      own = true;
      want.forEach(payload => B.emit('payloads', payload));
    }
    B.listen('payloads', payload => { got.push(payload); check(); })
        .then(() => { document.title = 'listening'; });
  </script>)")}});
  open("payloads.html");
  ASSERT_EQ(wait_title("listening"), "");
  json texts = json::array();
  for (const auto& payload : payloads) {
    app.emit("payloads", payload);
    texts.push_back(payload);
  }
  // Through another road into the page: a JSON string literal in ASCII.
  const std::string set =
      "want = " + texts.dump(-1, ' ', true) + ".map(text => JSON.parse(text)); check();";
  webkit_web_view_evaluate_javascript(main_view(), set.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  const json all(payloads.size(), true);
  EXPECT_EQ(wait_done(), (json{{"native", all}, {"own", all}, {"title", "listening"}}));
}

TEST_F(BridgeGtkTest, ResizeEventsReachAPageListener) {
  start({{"/resize.html", page(R"(<script>
    B.window.current().onResized(size => {
      document.title = 'size:' + size.width + 'x' + size.height;
    }).then(() => { document.title = 'listening'; });
  </script>)")}});
  open("resize.html");
  ASSERT_EQ(wait_title("listening"), "");
  gtk_window_resize(toplevel(), 500, 400);
  EXPECT_EQ(wait_title("size:500x400"), "");
}

TEST_F(BridgeGtkTest, APageThatIsBeingReplacedDoesNotBorrowTheNextPagesRights) {
  // While the shell's navigation to a built-in page is under way, the web view already
  // reports the built-in page's URL, and the remote page on a refused origin still runs.
  test::LoopbackServer server("::1", {{"/spam.html", page(R"(<script>
    function burst() {
      for (let i = 0; i < 100; i++) {
        document.dispatchEvent(new CustomEvent('kelvorin-bridge:call', { detail: JSON.stringify(
            { id: i, command: 'retry_connect', args: { from: 'the remote page' } }) }));
      }
      setTimeout(burst, 0);
    }
    burst();
    document.title = 'calling';
  </script>)")}});
  start({{"/index.html", page("")},
         {"/quiet.html", page("<script>document.title = 'quiet'</script>")}});
  Window window = open("index.html");
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(window.navigate(*url::Url::parse(server.origin() + "/spam.html")));
    ASSERT_EQ(wait_title_is("calling"), "calling");
    ASSERT_TRUE(window.navigate(*url::Url::parse("kelvorin-shell://localhost/quiet.html")));
    ASSERT_EQ(wait_title_is("quiet"), "quiet");
  }
  EXPECT_TRUE(m_taken.empty()) << m_taken.size() << " calls of the remote page were admitted";
}

// Makes a recording program the desktop's default handler for web, mail and telephone
// links: it appends each URL it is started with to a file. GIO finds it through the
// temporary XDG folders that with-display set up.
class RecordingDefaultHandler {
 public:
  RecordingDefaultHandler() {
    const std::filesystem::path home = g_get_home_dir();
    m_log = home / "opened";
    m_program = home / "record-open";
    write(m_program, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_log.string() + "'\n");
    std::filesystem::permissions(m_program, std::filesystem::perms::owner_all);
    const std::string schemes[] = {"http", "https", "mailto", "tel"};
    std::string mime_types;
    std::string defaults = "[Default Applications]\n";
    for (const auto& scheme : schemes) {
      mime_types += "x-scheme-handler/" + scheme + ";";
      defaults += "x-scheme-handler/" + scheme + "=record-open.desktop\n";
    }
    const std::filesystem::path applications =
        std::filesystem::path(g_get_user_data_dir()) / "applications";
    std::filesystem::create_directories(applications);
    write(applications / "record-open.desktop",
          "[Desktop Entry]\nType=Application\nName=Record\nExec=" + m_program.string() +
              " %u\nMimeType=" + mime_types + "\n");
    std::filesystem::create_directories(g_get_user_config_dir());
    write(std::filesystem::path(g_get_user_config_dir()) / "mimeapps.list", defaults);
  }

  // The URLs opened so far, in the order their programs wrote them.
  std::vector<std::string> opened() const {
    std::ifstream in(m_log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Whether a started recording program is still running (and so may still write).
  bool busy() const {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream cmdline(entry.path() / "cmdline");
      std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
      if (text.find(m_program.string()) != std::string::npos) return true;
    }
    return false;
  }

 private:
  static void write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path) << text;
  }

  std::filesystem::path m_log;
  std::filesystem::path m_program;
};

struct LinkClick {
  std::string markup;  // the link, 40 pixels high
  guint modifiers;
  std::string seen;  // the modifiers the page saw: "c", "s", "a", "m" or ""
  std::optional<std::string> opened;
};

TEST_F(BridgeGtkTest, TheLinkClickScriptHandsNewWindowLinksToTheDefaultHandler) {
  const std::vector<LinkClick> clicks = {
      {R"(<a target=_blank href="https://web.example/blank?q=1#f">x</a>)", 0, "",
       "https://web.example/blank?q=1#f"},
      {R"(<a href="https://web.example/ctrl">x</a>)", GDK_CONTROL_MASK, "c",
       "https://web.example/ctrl"},
      {R"(<a href="https://web.example/shift">x</a>)", GDK_SHIFT_MASK, "s",
       "https://web.example/shift"},
      {R"(<a target=_blank href="https://web.example/meta">x</a>)", GDK_META_MASK, "m", {}},
      {R"(<a target=_blank href="https://web.example/alt">x</a>)", GDK_MOD1_MASK, "a", {}},
      {R"html(<a target=_blank href="https://web.example/cancelled"
                 onclick="event.preventDefault()">x</a>)html",
       0,
       "",
       {}},
      {R"(<a target=_blank href="ftp://files.example/x">x</a>)", 0, "", {}},
      {R"(<a href="https://web.example/plain">x</a>)", 0, "", {}},
      {R"(<a target=_blank>no address</a>)", 0, "", {}},
      {R"(<a target=_blank href="mailto:someone@example.com">x</a>)", 0, "",
       "mailto:someone@example.com"},
      {R"(<a target=_blank href="tel:+4930123">x</a>)", 0, "", "tel:+4930123"},
      {R"(<a target=_blank href="http://web.example/inner"><span>inside the link</span></a>)", 0,
       "", "http://web.example/inner"},
      // The parser would not nest links; the script below does: the inner one has no address,
      // and the outer one is not tried.
      {R"(<a class=outer target=_blank href="https://web.example/outer"></a>)", 0, "", {}},
      {R"(<a target=_blank href="https://web.example/last">x</a>)", 0, "",
       "https://web.example/last"},
  };
  std::string links;
  for (const auto& click : clicks) links += "<div class=row>" + click.markup + "</div>";
  RecordingDefaultHandler handler;
  start({{"/links.html", page(R"(<style>
      body { margin: 0 } .row { height: 40px; overflow: hidden } a { display: block; height: 40px }
    </style>)" + links + R"(<script>
    const inner = document.createElement('a');
    inner.textContent = 'inner link without an address';
    inner.style.display = 'block';
    inner.style.height = '40px';
    document.querySelector('.outer').append(inner);
    const seen = [];
    // After the opener's listener, which the shell put in first.
    addEventListener('click', event => {
      seen.push((event.ctrlKey ? 'c' : '') + (event.shiftKey ? 's' : '') +
                (event.altKey ? 'a' : '') + (event.metaKey ? 'm' : ''));
      document.title = 'clicks:' + JSON.stringify(seen);
    });
    document.title = 'ready';
  </script>)")}});
  open("links.html", [](WindowSettings& settings) {
    // The page stays: links that would take the window away are refused.
    settings.navigation_filter = [](const url::Url& url) { return is_builtin_url(url); };
  });
  ASSERT_EQ(wait_title("ready"), "");

  std::vector<std::string> seen;
  std::multiset<std::string> expected;
  for (std::size_t i = 0; i < clicks.size(); ++i) {
    test::click_at(main_view(), 100, static_cast<int>(40 * i + 20), clicks[i].modifiers);
    seen.push_back(clicks[i].seen);
    ASSERT_EQ(wait_title_is("clicks:" + json(seen).dump()), "clicks:" + json(seen).dump())
        << clicks[i].markup;
    if (clicks[i].opened) expected.insert(*clicks[i].opened);
  }
  // Calls are handled in order and the last link opens: once its program has written and
  // no program is left running, every open has been recorded.
  ASSERT_TRUE(spin_until([&] {
    const auto opened = handler.opened();
    return !opened.empty() &&
           std::ranges::find(opened, "https://web.example/last") != opened.end() && !handler.busy();
  })) << testing::PrintToString(handler.opened());
  const auto opened = handler.opened();
  EXPECT_EQ(std::multiset<std::string>(opened.begin(), opened.end()), expected);
  for (const auto& url : m_new_windows) EXPECT_FALSE(expected.contains(url)) << url;
}

// Openbox on the test's display, for window moves and maximising that need a window
// manager. Ends with the test.
class WindowManager {
 public:
  WindowManager() {
    const char* argv[] = {"openbox", "--sm-disable", nullptr};
    GError* error = nullptr;
    m_started =
        g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                      static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                               G_SPAWN_STDERR_TO_DEV_NULL),
                      nullptr, nullptr, &m_pid, &error);
    if (error != nullptr) g_error_free(error);
  }
  ~WindowManager() {
    if (m_started) kill(m_pid, SIGTERM);
  }

  bool started() const { return m_started; }

 private:
  GPid m_pid = 0;
  bool m_started = false;
};

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Point& p) {
    return out << "(" << p.x << ", " << p.y << ")";
  }
};

// Where the window's content is on the screen, as the X server has it now.
Point window_origin() {
  Point origin;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(toplevel())), &origin.x, &origin.y);
  return origin;
}

// The screen position of the point (x, y) of the web view.
Point on_screen(int x, int y) {
  Point origin;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(main_view())), &origin.x, &origin.y);
  return {origin.x + x, origin.y + y};
}

const std::string DRAG_PAGE = R"(<style>
    body { margin: 0 }
    #strip { height: 60px; background: #ccc }
    #child { display: inline-block; margin-left: 300px; width: 100px; height: 60px; background: #888 }
  </style>
  <div id=strip data-drag-region><span id=child></span></div>
  <script>
    let downs = 0;
    let synced = 0;
    let at = '';
    const details = [];  // click count and target of each press
    function show() {
      document.title = 'downs:' + downs + ' synced:' + synced + ' at:' + at + ' details:' + details;
    }
    addEventListener('mousedown', event => {
      downs++;
      details.push(event.detail + '@' + event.target.id);
      show();
    });
    // A call made after each move with the button held: once it is answered, the bridge's
    // own handling of that move has reached the shell.
    addEventListener('mousemove', event => {
      at = event.clientX + ',' + event.clientY;
      show();
      if (event.buttons & 1) B.app.name().then(() => { synced++; show(); });
    });
    show();
  </script>)";

class DragRegionTest : public BridgeGtkTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_manager.started());
    start({{"/drag.html", page(DRAG_PAGE)}});  // connects to the display
    ASSERT_TRUE(spin_until([] { return test::window_manager_running(); }));
    open("drag.html");
    ASSERT_TRUE(spin_until([] { return gtk_widget_get_mapped(GTK_WIDGET(toplevel())); }));
    ASSERT_TRUE(wait_title("downs:0 synced:0 ").starts_with("at:"));
    // Mapped is not yet placed: the window manager may still centre the window, and a
    // start position read before that would make every later position look like a move.
    // Once the page sees the pointer where the window's position says it is, it is placed.
    ASSERT_TRUE(point_at({400, 300})) << title();
  }

  static int number_after(const std::string& text, const std::string& name) {
    const auto at = text.find(name + ":");
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + name.size() + 1));
  }

  // Waits until the page has seen `downs` presses and answered `synced` moves.
  bool page_saw(int downs, int synced) {
    return spin_until([&] {
      const std::string now = title();
      return number_after(now, "downs") >= downs && number_after(now, "synced") >= synced;
    });
  }

  // Presses on the web view's point `from`, moves the pointer by `by` in small steps with
  // the button held (each step answered by the page), and releases it. When the window is
  // to move, the release waits until it follows the pointer: the window manager starts the
  // move a little after it is asked to, and must see the button still held.
  void drag(Point from, Point by, bool moves) {
    ASSERT_TRUE(point_at(from)) << title();
    const Point start = on_screen(from.x, from.y);
    const int downs = number_after(title(), "downs");
    int synced = number_after(title(), "synced");
    test::fake_primary_button(true);
    ASSERT_TRUE(page_saw(downs + 1, synced));
    for (int step = 1; step <= 10; ++step) {
      const Point offset{by.x * step / 10, by.y * step / 10};
      test::fake_pointer_motion(start.x + offset.x, start.y + offset.y);
      // Either the page answers the move, or the window manager moves the window (keeping
      // the point pressed under the pointer) and the page sees no more moves.
      ASSERT_TRUE(spin_until([&] {
        return number_after(title(), "synced") > synced || moved_by(offset);
      })) << "step "
          << step << ": " << title() << ", window at " << window_origin();
      synced = number_after(title(), "synced");
    }
    if (moves) {
      ASSERT_TRUE(spin_until([&] { return moved_by(by); }))
          << "from " << m_start << " to " << window_origin();
    }
    test::fake_primary_button(false);
  }

  bool moved_by(Point by) const {
    const Point now = window_origin();
    return now == Point{m_start.x + by.x, m_start.y + by.y};
  }

  // Puts the pointer over the web view's point `at`, as the page sees it. The window
  // manager may still be moving the window it has just maximised or restored, so the
  // screen position is worked out again until the page agrees.
  bool point_at(Point at) {
    const std::string expected = " at:" + std::to_string(at.x) + "," + std::to_string(at.y) + " ";
    for (int attempt = 0; attempt < 20; ++attempt) {
      const Point where = on_screen(at.x, at.y);
      test::fake_pointer_motion(where.x, where.y);
      if (spin_until([&] { return title().find(expected) != std::string::npos; },
                     std::chrono::seconds(1))) {
        return true;
      }
    }
    return false;
  }

  void double_click(Point at) {
    ASSERT_TRUE(point_at(at)) << title();
    for (int i = 0; i < 2; ++i) {
      test::fake_primary_button(true);
      test::fake_primary_button(false);
    }
  }

  WindowManager m_manager;
  Point m_start;
};

TEST_F(DragRegionTest, PressingOnTheMarkedElementAndMovingMovesTheWindow) {
  m_start = window_origin();
  drag({100, 30}, {60, 40}, true);
  // The button is up again: the page sees the pointer's moves again, and the window stays.
  const Point moved = window_origin();
  const Point elsewhere = on_screen(500, 300);
  test::fake_pointer_motion(elsewhere.x, elsewhere.y);
  ASSERT_TRUE(spin_until([] { return title().find(" at:500,300 ") != std::string::npos; }))
      << title();
  EXPECT_EQ(window_origin(), moved);
}

TEST_F(DragRegionTest, PressingOnAnElementInsideTheMarkedOneMovesNothing) {
  m_start = window_origin();
  drag({350, 30}, {60, 40}, false);
  // The page answered every move with the button held: no move of the window was asked for
  // before those answers.
  EXPECT_EQ(window_origin(), m_start);
  // The same drag on the strip itself moves it.
  drag({100, 30}, {60, 40}, true);
}

TEST_F(DragRegionTest, ADoubleClickTogglesMaximise) {
  GtkWindow* window = toplevel();
  ASSERT_FALSE(gtk_window_is_maximized(window));
  m_start = window_origin();
  double_click({100, 30});
  ASSERT_TRUE(spin_until([&] { return gtk_window_is_maximized(window) != FALSE; })) << title();
  // The window manager says so before it has grown and moved the window, in steps: wait
  // for the window to span the screen from its left edge.
  GdkRectangle screen{};
  gdk_monitor_get_geometry(gdk_display_get_monitor(gdk_display_get_default(), 0), &screen);
  ASSERT_TRUE(spin_until([&] {
    return window_origin().x == screen.x &&
           gtk_widget_get_allocated_width(GTK_WIDGET(main_view())) == screen.width;
  })) << window_origin();
  // Elsewhere on the strip: at the same place, the clicks would count on as a third and a
  // fourth.
  double_click({200, 30});
  ASSERT_TRUE(spin_until([&] { return gtk_window_is_maximized(window) == FALSE; })) << title();
  // Neither double click started a move.
  EXPECT_TRUE(spin_until([&] { return window_origin() == m_start; }))
      << "from " << m_start << " to " << window_origin();
}

TEST_F(DragRegionTest, AMoveAskedForOnceTheButtonIsUpIsRefused) {
  ASSERT_TRUE(main_view() != nullptr);
  // A page may call the command itself; after a click the button is up again, and a move
  // begun then would keep the window on the pointer until the next click.
  ASSERT_TRUE(m_app->handle().get_window("main")->eval(R"(
    addEventListener('click', () => settle(B.window.current().startDragging()).then(done));
  )"));
  m_start = window_origin();
  const Point where = on_screen(500, 300);
  test::fake_pointer_motion(where.x, where.y);
  test::fake_primary_button(true);
  test::fake_primary_button(false);
  EXPECT_EQ(wait_done(), (json{{"error", "the button that was pressed is no longer held"}}));
  EXPECT_EQ(window_origin(), m_start);
}

}  // namespace
}  // namespace kelvorin::shell
