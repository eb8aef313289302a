// The application's sequence, state registry, event bus, windows and commands on the
// in-memory runtime.

#include "window_shell/testing/test_app.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "builtin_page_access.h"
#include "window_shell/builder.h"
#include "window_shell/detail/runtime.h"
#include "window_shell/fatal_error.h"
#include "window_shell/plugin.h"

namespace kelvorin::shell {
namespace {

using testing::TestApp;
using Journal = std::vector<std::string>;

// A plug-in that writes what happens to it into a shared journal.
class JournalPlugin final : public Plugin {
 public:
  // The optional start_error makes start fail with that error, after the start has been journaled.
  JournalPlugin(std::string name, std::shared_ptr<Journal> journal,
                std::optional<Error> start_error = std::nullopt)
      : m_name(std::move(name)), m_journal(std::move(journal)), m_start_error(start_error) {}

  std::string_view name() const override { return m_name; }
  // Journals "<name>.start" before checking the error, so a plug-in whose start fails still shows
  // in the journal.
  std::expected<void, Error> start(const AppHandle&) override {
    m_journal->push_back(m_name + ".start");
    if (m_start_error) return std::unexpected(*m_start_error);
    return {};
  }
  // Records each run event as "<name>.<event>", such as "a.Ready".
  void on_event(const AppHandle&, const RunEvent& event) override {
    m_journal->push_back(m_name + "." + std::string(run_event_name(event)));
  }
  // Claims only "echo" and resolves it with the plug-in's name and the call's args. Returning
  // false leaves the command to the other routes.
  bool on_command(std::string_view command, CommandCall& call) override {
    if (command != "echo") return false;
    call.answer.resolve({{"plugin", m_name}, {"args", call.args}});
    return true;
  }

 private:
  std::string m_name;
  std::shared_ptr<Journal> m_journal;
  std::optional<Error> m_start_error;
};

// The "handler." prefix lets the journal tell the run-event handler's entries from the plug-ins'.
RunEventHandler journal_handler(const std::shared_ptr<Journal>& journal) {
  return [journal](const AppHandle&, const RunEvent& event) {
    journal->push_back("handler." + std::string(run_event_name(event)));
  };
}

// Registers plug-ins "a" then "b" and a setup step that journals "setup". The plug-ins start while
// the TestApp is being constructed, before start is called.
Builder journal_builder(const std::shared_ptr<Journal>& journal) {
  Builder builder;
  builder.plugin(std::make_unique<JournalPlugin>("a", journal))
      .plugin(std::make_unique<JournalPlugin>("b", journal))
      .setup([journal](const AppHandle&) -> std::expected<void, Error> {
        journal->push_back("setup");
        return {};
      });
  return builder;
}

TEST(TestAppSequence, PluginsStartInOrderAndSeeEveryEventBeforeTheHandler) {
  auto journal = std::make_shared<Journal>();
  TestApp app(journal_builder(journal));
  // Both plug-ins have started, in registration order, although start has not been called yet.
  EXPECT_EQ(*journal, (Journal{"a.start", "b.start"}));

  app.start(journal_handler(journal));
  app.send(run_event::Opened{{*url::Url::parse("kelvorin://auth/callback?code=1")}});
  app.send(run_event::Reopen{});
  // Setup runs after the plug-in starts, and every event reaches a, then b, then the handler.
  EXPECT_EQ(*journal, (Journal{"a.start", "b.start", "setup", "a.Ready", "b.Ready", "handler.Ready",
                               "a.Opened", "b.Opened", "handler.Opened", "a.Reopen", "b.Reopen",
                               "handler.Reopen"}));
}

TEST(TestAppSequence, SetupRunsOnce) {
  auto journal = std::make_shared<Journal>();
  TestApp app(journal_builder(journal));
  app.start(journal_handler(journal));
  // A second start neither reruns setup nor sends another Ready.
  app.start(journal_handler(journal));
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "setup"), 1);
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "handler.Ready"), 1);
}

TEST(TestAppSequence, StatesRegisteredInSetupAreThereForTheReadyEvent) {
  struct Marker {
    int value;
  };
  Builder builder;
  builder.setup([](const AppHandle& app) -> std::expected<void, Error> {
    // Registers a Marker built from 7 before the Ready event is sent.
    app.manage<Marker>(7);
    return {};
  });
  TestApp app(std::move(builder));
  // Setup runs only inside start, so nothing is registered yet.
  EXPECT_EQ(app.handle().try_state<Marker>(), nullptr);
  int seen = 0;
  app.start([&](const AppHandle& handle, const RunEvent& event) {
    // Dereferenced unchecked: the Marker is expected to be present by the time Ready arrives.
    if (std::holds_alternative<run_event::Ready>(event)) seen = handle.try_state<Marker>()->value;
  });
  EXPECT_EQ(seen, 7);
}

Builder failing_setup() {
  Builder builder;
  builder.setup([](const AppHandle&) -> std::expected<void, Error> {
    return std::unexpected(Error("window refused"));
  });
  return builder;
}

TEST(TestAppSequence, FailedSetupIsFatalAndTheHandlerSeesNoReady) {
  TestApp app(failing_setup());
  bool ready = false;
  try {
    app.start([&](const AppHandle&, const RunEvent&) { ready = true; });
    // Reached only if start returned instead of throwing.
    FAIL() << "no FatalError";
  } catch (const FatalError& error) {
    // The fatal message is "Failed to setup app: " followed by the setup's error text.
    EXPECT_STREQ(error.what(), "Failed to setup app: window refused");
  }
  EXPECT_FALSE(ready);
}

TEST(TestAppSequenceDeathTest, FailedSetupEndsTheProcessWith101) {
  // The threadsafe style re-executes the test binary for the child instead of forking a process
  // that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child builds and runs the app for real. It must exit with 101 and write only the fatal
  // line to stderr, so the anchored pattern also proves the handler never printed "ready".
  EXPECT_EXIT(
      {
        auto app = failing_setup().build(testing::test_definition());
        app->run([](const AppHandle&, const RunEvent&) { std::fputs("ready", stderr); });
      },
      ::testing::ExitedWithCode(101), "^Failed to setup app: window refused\n$");
}

TEST(TestAppSequenceDeathTest, RunEndsWithTheStatusAskedForAfterExitEvents) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Builder builder;
        builder.setup([](const AppHandle& app) -> std::expected<void, Error> {
          // Asking to exit from setup still lets Ready through, followed by ExitRequested and
          // Exit, and run then ends the process with status 7.
          app.exit(7);
          return {};
        });
        auto app = builder.build(testing::test_definition());
        app->run([](const AppHandle&, const RunEvent& event) {
          std::fprintf(stderr, "%s;", std::string(run_event_name(event)).c_str());
        });
      },
      ::testing::ExitedWithCode(7), "^Ready;ExitRequested;Exit;$");
}

TEST(TestAppSequence, PluginStartFailureFailsTheBuild) {
  auto journal = std::make_shared<Journal>();
  Builder builder;
  builder.plugin(std::make_unique<JournalPlugin>("a", journal, Error("socket busy")))
      .plugin(std::make_unique<JournalPlugin>("b", journal));
  // try_build reports the failure as an error value instead of throwing.
  auto app = TestApp::try_build(std::move(builder));
  ASSERT_FALSE(app.has_value());
  // The error names the failed plug-in and quotes its start error.
  EXPECT_EQ(app.error().message, "plug-in \"a\" failed to start: socket busy");
  // Plug-in b never starts once a has failed.
  EXPECT_EQ(*journal, Journal{"a.start"});
}

TEST(TestAppSequence, TwoPluginsMayNotShareAName) {
  auto journal = std::make_shared<Journal>();
  Builder builder;
  builder.plugin(std::make_unique<JournalPlugin>("a", journal))
      .plugin(std::make_unique<JournalPlugin>("a", journal));
  EXPECT_FALSE(TestApp::try_build(std::move(builder)).has_value());
  // The duplicate name is caught before any plug-in starts, so nothing is journaled.
  EXPECT_TRUE(journal->empty());
}

TEST(TestAppSequence, PluginsAreFoundByNameAndType) {
  auto journal = std::make_shared<Journal>();
  TestApp app(journal_builder(journal));
  // Lookup by name gives nullptr for an unknown name.
  EXPECT_EQ(app.handle().plugin("b")->name(), "b");
  EXPECT_EQ(app.handle().plugin("c"), nullptr);
  // Lookup by type returns the first registered plug-in of that type, here "a".
  EXPECT_EQ(app.handle().plugin<JournalPlugin>()->name(), "a");
}

TEST(TestAppSequence, PostedRunEventsArriveOnTheUiQueue) {
  auto journal = std::make_shared<Journal>();
  TestApp app(journal_builder(journal));
  app.start(journal_handler(journal));
  journal->clear();
  // The thread is joined before the queue is pumped, so the event is only queued and not yet
  // delivered.
  std::thread([handle = app.handle()] { handle.post_run_event(run_event::Reopen{}); }).join();
  EXPECT_TRUE(journal->empty());
  // Pumping the UI queue delivers the event in the usual order.
  app.run_until_idle();
  EXPECT_EQ(*journal, (Journal{"a.Reopen", "b.Reopen", "handler.Reopen"}));
}

TEST(TestAppSequence, ExitRequestsRunOnTheUiQueue) {
  auto journal = std::make_shared<Journal>();
  TestApp app(journal_builder(journal));
  app.start(journal_handler(journal));
  journal->clear();
  // An exit request from another thread sets no status until the UI queue runs it.
  std::thread([handle = app.handle()] { handle.exit(3); }).join();
  EXPECT_FALSE(app.exit_status().has_value());
  app.run_until_idle();
  EXPECT_EQ(app.exit_status(), 3);
  EXPECT_EQ(*journal, (Journal{"a.ExitRequested", "b.ExitRequested", "handler.ExitRequested"}));
}

// --- state registry ---

struct Counter {
  // Being explicit, and holding a non-movable atomic, the Counter has to be constructed in place
  // by manage from its argument.
  explicit Counter(int start) : value(start) {}
  std::atomic<int> value;  // neither copyable nor movable: built in place
};

TEST(StateRegistry, RegisteredOnceFirstValueStays) {
  TestApp app;
  AppHandle handle = app.handle();
  EXPECT_EQ(handle.try_state<Counter>(), nullptr);
  // manage returns true only for the call that registers; later calls return false and keep the
  // first value.
  EXPECT_TRUE(handle.manage<Counter>(1));
  EXPECT_FALSE(handle.manage<Counter>(2));
  ASSERT_NE(handle.try_state<Counter>(), nullptr);
  EXPECT_EQ(handle.try_state<Counter>()->value, 1);
  EXPECT_EQ(handle.try_state<std::string>(), nullptr);
  EXPECT_TRUE(handle.manage<std::string>("text"));
  EXPECT_EQ(*handle.try_state<std::string>(), "text");
  // One value per type: the same object on every lookup.
  handle.try_state<Counter>()->value = 5;
  EXPECT_EQ(handle.try_state<Counter>()->value, 5);
}

// Eight threads race to register a Counter starting at 100 plus their index, while each repeatedly
// looks it up.
TEST(StateRegistry, ConcurrentLookupsSeeNothingOrTheOneValue) {
  TestApp app;
  AppHandle handle = app.handle();
  constexpr int THREADS = 8;
  // THREADS + 1 participants, so the test thread's own arrival releases all workers together.
  std::latch go(THREADS + 1);
  std::atomic<bool> registered{false};
  std::atomic<int> wrong{0};
  std::atomic<int> won{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&, t] {
      go.arrive_and_wait();
      // won counts the calls to manage that returned true; exactly one is expected.
      if (handle.manage<Counter>(100 + t)) ++won;
      for (int i = 0; i < 20000; ++i) {
        auto counter = handle.try_state<Counter>();
        if (!counter) {
          if (registered) ++wrong;  // once seen registered, never gone again
          continue;
        }
        registered = true;
        int v = counter->value.load();
        // The value must be one of the eight starting values, 100 to 107; anything else counts as
        // wrong.
        if (v < 100 || v >= 100 + THREADS) ++wrong;
      }
    });
  }
  go.arrive_and_wait();
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(won, 1);
  EXPECT_EQ(wrong, 0);
}

// --- event bus ---

TEST(EventBus, NativeListenersRunAtOnceOnTheEmittingThreadInOrder) {
  TestApp app;
  AppHandle handle = app.handle();
  Journal seen;
  std::thread::id listener_thread;
  // A native listener receives the payload as a raw string.
  handle.listen("deep-link://new-url", [&](const std::string& payload) {
    seen.push_back("1:" + payload);
    listener_thread = std::this_thread::get_id();
  });
  // listen returns the id that unlisten takes.
  ListenerId second =
      handle.listen("deep-link://new-url", [&](const std::string& p) { seen.push_back("2:" + p); });
  handle.listen("other", [&](const std::string& p) { seen.push_back("other:" + p); });

  std::thread::id emitter;
  // Listeners run synchronously on the emitting thread, in registration order, so seen is complete
  // after join without pumping any queue.
  std::thread([&] {
    emitter = std::this_thread::get_id();
    handle.emit("deep-link://new-url", R"(["kelvorin://auth"])");
  }).join();
  EXPECT_EQ(seen, (Journal{R"(1:["kelvorin://auth"])", R"(2:["kelvorin://auth"])"}));
  EXPECT_EQ(listener_thread, emitter);

  // After unlisten, only the first listener remains.
  handle.unlisten(second);
  seen.clear();
  handle.emit("deep-link://new-url", "[]");
  EXPECT_EQ(seen, Journal{"1:[]"});
}

TEST(EventBus, ListenersMayListenAndEmitFromInsideAListener) {
  TestApp app;
  AppHandle handle = app.handle();
  Journal seen;
  handle.listen("a", [&](const std::string&) {
    // Listening and emitting from inside a listener is allowed, and the nested emit of "b" runs at
    // once.
    handle.listen("a", [&](const std::string&) { seen.push_back("late"); });
    handle.emit("b", "null");
  });
  handle.listen("b", [&](const std::string&) { seen.push_back("b"); });
  handle.emit("a", "null");
  EXPECT_EQ(seen, Journal{"b"});  // a listener added during an emit waits for the next one
  handle.emit("b", "null");
  EXPECT_EQ(seen, (Journal{"b", "b"}));
}

// --- windows ---

WindowSettings main_settings() {
  WindowSettings settings;
  settings.label = "main";
  settings.start_page = "splash.html";
  return settings;
}

TEST(TestAppWindows, BuiltWindowsAreFoundByLabel) {
  TestApp app;
  AppHandle handle = app.handle();
  EXPECT_FALSE(handle.get_window("main").has_value());
  auto window = build_window(handle, main_settings());
  ASSERT_TRUE(window.has_value()) << window.error().message;
  EXPECT_EQ(handle.get_window("main")->label(), "main");
  EXPECT_EQ(app.window_url("main"), "kelvorin-shell://localhost/splash.html");
  // Each operation is recorded as its name, the window label and an argument, here the resolved
  // start URL.
  EXPECT_EQ(app.operations(),
            (TestApp::Operations{{"build", "main", "kelvorin-shell://localhost/splash.html"}}));

  // A second window with the same label is refused.
  auto again = build_window(handle, main_settings());
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().message, "a window labelled \"main\" already exists");
}

TEST(TestAppWindows, RefusesBadSettings) {
  TestApp app;
  WindowSettings no_label = main_settings();
  // An empty label, a remote start page and enabled file drop are each refused.
  no_label.label.clear();
  EXPECT_FALSE(build_window(app.handle(), no_label).has_value());
  WindowSettings remote = main_settings();
  remote.start_page = "https://example.com/";
  EXPECT_FALSE(build_window(app.handle(), remote).has_value());
  WindowSettings file_drop = main_settings();
  file_drop.file_drop_enabled = true;
  EXPECT_FALSE(build_window(app.handle(), file_drop).has_value());
  // Makes the next "build" for "main" fail with this error; the refused window is not registered.
  app.fail("build", "main", Error("no display"));
  auto refused = build_window(app.handle(), main_settings());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "no display");
  EXPECT_FALSE(app.handle().get_window("main").has_value());
}

TEST(TestAppWindows, TheRuntimeIsGivenEverySetting) {
  TestApp app;
  WindowSettings given = main_settings();
  given.title = "Kelvorin";
  given.inner_size = {1280, 800};
  given.min_inner_size = LogicalSize{800, 600};
  given.centered = true;
  given.focused = true;
  // parse_color's result is dereferenced unchecked; "#fafbfc" comes back below as opaque RGBA with
  // alpha 0xff.
  given.background_color = *parse_color("#fafbfc");
  given.initialization_scripts = {"window.a = 1;"};
  given.title_bar_style = TitleBarStyle::Overlay;
  given.hidden_title = true;
  given.traffic_light_position = LogicalPosition{14, 20};
  ASSERT_TRUE(build_window(app.handle(), given).has_value());
  const WindowSettings* settings = app.window_settings("main");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->title, "Kelvorin");
  EXPECT_EQ(settings->inner_size, (LogicalSize{1280, 800}));
  EXPECT_EQ(settings->min_inner_size, (LogicalSize{800, 600}));
  EXPECT_TRUE(settings->centered);
  EXPECT_EQ(settings->background_color, (Color{0xfa, 0xfb, 0xfc, 0xff}));
  EXPECT_EQ(settings->initialization_scripts, std::vector<std::string>{"window.a = 1;"});
  EXPECT_FALSE(settings->file_drop_enabled);
  EXPECT_EQ(settings->title_bar_style, TitleBarStyle::Overlay);
  EXPECT_TRUE(settings->hidden_title);
  EXPECT_EQ(settings->traffic_light_position, (LogicalPosition{14, 20}));
}

// The desktop's request to show the application focuses the window the application named
// for it, passing the request's token on; a token nobody used is not left for later.
TEST(TestAppWindows, ActivateFocusesTheNamedWindowWithTheRequestsToken) {
  struct Case {
    std::optional<std::string> named;
    bool main_open;
    std::string token;
    TestApp::Operations expected;
  };
  // When the named window is open it is focused. "tok-1" goes along with the focus, while an empty
  // token and "not a token" both give a plain focus. A closed window, another name or no name
  // gives no operation at all.
  for (const Case& c : std::initializer_list<Case>{
           {"main", true, "tok-1", {{"focus", "main", "tok-1"}}},
           {"main", true, "", {{"focus", "main"}}},
           {"main", true, "not a token", {{"focus", "main"}}},
           {"main", false, "tok-1", {}},
           {"other", true, "tok-1", {}},
           {std::nullopt, true, "tok-1", {}},
       }) {
    // Identifies the case in failure messages.
    const std::string what =
        c.named.value_or("(none)") + (c.main_open ? " open " : " closed ") + c.token;
    Builder builder;
    if (c.named) builder.focus_on_activate(*c.named);
    TestApp app(std::move(builder));
    app.start();
    if (c.main_open) {
      ASSERT_TRUE(build_window(app.handle(), main_settings()).has_value()) << what;
    }
    // Clears the build's operation so that only what activate does is compared.
    app.clear_operations();
    app.activate(c.token);
    EXPECT_EQ(app.operations(), c.expected) << what;
    // The remaining checks need the window to exist.
    if (!c.main_open) continue;
    app.clear_operations();
    // A later focus carries no token, so the activation's token was not kept.
    ASSERT_TRUE(app.handle().get_window("main")->set_focus().has_value()) << what;
    EXPECT_EQ(app.operations(), (TestApp::Operations{{"focus", "main"}})) << what;
  }
}

TEST(TestAppWindows, OperationsAreRecordedAndCanBeMadeToFail) {
  TestApp app;
  Window window = *build_window(app.handle(), main_settings());
  app.clear_operations();
  auto target = *url::Url::parse("https://app.kelvorin.example/auth/callback?x=1");

  EXPECT_TRUE(window.set_focus().has_value());
  EXPECT_TRUE(window.navigate(target).has_value());
  EXPECT_TRUE(window.eval("window.location.replace('offline.html');").has_value());
  // Makes "navigate" on "main" fail with this error until succeed is called.
  app.fail("navigate", "main", Error("web view gone"));
  auto refused = window.navigate(*url::Url::parse("https://other.example/"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "web view gone");
  app.succeed("navigate", "main");
  // The test's thread is the UI thread, where the bridge reaches these.
  EXPECT_TRUE(window.backend().toggle_maximize().has_value());
  EXPECT_EQ(window.backend().is_maximized(), true);

  // The refused navigation is still recorded, between the eval and the maximize calls.
  EXPECT_EQ(app.operations(),
            (TestApp::Operations{{"focus", "main"},
                                 {"navigate", "main", std::string(target.href())},
                                 {"eval", "main", "window.location.replace('offline.html');"},
                                 {"navigate", "main", "https://other.example/"},
                                 {"toggle_maximize", "main"},
                                 {"is_maximized", "main"}}));
  EXPECT_EQ(app.window_url("main"), target.href());  // the refused navigation changed nothing
}

TEST(TestAppWindows, OperationsFromAnotherThreadWaitForTheUiQueue) {
  TestApp app;
  Window window = *build_window(app.handle(), main_settings());
  app.clear_operations();
  std::atomic<bool> done{false};
  std::expected<void, Error> result;
  std::thread worker([&] {
    // Called from the worker, the navigation waits for the UI queue, which run_until pumps on the
    // test thread until done is set.
    result = app.handle().get_window("main")->navigate(*url::Url::parse("https://a.example/"));
    done = true;
  });
  ASSERT_TRUE(app.run_until([&] { return done.load(); }));
  worker.join();
  EXPECT_TRUE(result.has_value());
  EXPECT_EQ(app.operations(), (TestApp::Operations{{"navigate", "main", "https://a.example/"}}));
}

TEST(TestAppWindows, ClosingTheLastWindowAsksToExit) {
  auto journal = std::make_shared<Journal>();
  TestApp app(journal_builder(journal));
  app.start(journal_handler(journal));
  Window window = *build_window(app.handle(), main_settings());
  journal->clear();
  // Closing the only window sends CloseRequested and Destroyed window events, then an exit request
  // with status 0.
  app.close_window("main");
  EXPECT_FALSE(app.handle().get_window("main").has_value());
  EXPECT_EQ(app.window_settings("main"), nullptr);
  EXPECT_EQ(app.exit_status(), 0);
  EXPECT_EQ((*journal)[2], "handler.WindowEvent");  // CloseRequested
  EXPECT_EQ((*journal)[5], "handler.WindowEvent");  // Destroyed
  EXPECT_EQ(journal->back(), "handler.ExitRequested");
  // The Window value outlives its window; operations on it then fail.
  auto late = window.set_focus();
  ASSERT_FALSE(late.has_value());
  EXPECT_EQ(late.error().message, "the window has closed");
}

TEST(TestAppWindows, PageLoadsReachTheHookWithTheWebView) {
  std::vector<std::pair<std::string, std::string>> loads;
  Builder builder;
  // The hook receives the WebView the load happened in, and that WebView can reach its window.
  builder.on_page_load([&](const WebView& webview, const PageLoadEvent& event) {
    loads.emplace_back(
        webview.label() + (event.kind == PageLoadKind::Started ? " started" : " finished"),
        std::string(event.url.href()));
    EXPECT_TRUE(webview.window().has_value());
  });
  TestApp app(std::move(builder));
  build_window(app.handle(), main_settings());
  app.page_load("main", "kelvorin-shell://localhost/splash.html", PageLoadKind::Started);
  app.page_load("main", "kelvorin-shell://localhost/splash.html", PageLoadKind::Finished);
  EXPECT_EQ(loads, (decltype(loads){{"main started", "kelvorin-shell://localhost/splash.html"},
                                    {"main finished", "kelvorin-shell://localhost/splash.html"}}));
}

TEST(TestAppWindows, RefusedNavigationsAreHandedOnOnlyWhenTheyAreTheWindowsOwnOrClicked) {
  TestApp app;
  WindowSettings settings = main_settings();
  // Only host a.example passes; every other URL is refused.
  settings.navigation_filter = [](const url::Url& url) { return url.host() == "a.example"; };
  std::vector<std::pair<std::string, bool>> handed;
  settings.on_refused_navigation = [&](const RefusedNavigation& refused) {
    handed.emplace_back(refused.url.href(), refused.clicked);
  };
  std::vector<std::string> new_windows;
  settings.on_new_window = [&](const url::Url& url, const NewWindowFeatures& features) {
    new_windows.push_back((features.clicked ? "clicked " : "script ") + std::string(url.href()));
    return NewWindowAnswer::deny();
  };
  build_window(app.handle(), settings);

  using How = testing::PageNavigation;
  // Each How differs from a default-constructed one only in the fields it names.
  const How script{};
  const How click{.clicked = true};
  const How frame{.main_frame = false};
  const How frame_click{.main_frame = false, .clicked = true};
  const How unanswered{.answered = false};
  const How frame_unanswered{.main_frame = false, .answered = false};
  // A refused navigation that was clicked is handed on with clicked true, whatever its frame or
  // scheme. An unclicked one is handed on with clicked false only in the main frame and, per these
  // cases, for http, https and mailto. Subframe navigations and unclicked file, data and kelvorin
  // ones are dropped silently.
  struct Case {
    std::string_view url;
    How how;
    bool loads;
    std::optional<bool> handed_clicked;  // nothing: nothing handed on
  } cases[] = {
      {"https://a.example/", script, true, {}},
      {"https://a.example/", frame_click, true, {}},
      {"https://b.example/x?y", click, false, true},
      {"https://b.example/x?y", frame_click, false, true},
      {"https://b.example/x?y", script, false, false},
      {"https://b.example/x?y", frame, false, {}},
      {"http://b.example/", unanswered, false, false},
      {"http://b.example/", frame_unanswered, false, {}},
      {"mailto:x@b.example", unanswered, false, false},
      {"mailto:x@b.example", frame_unanswered, false, {}},
      {"tel:+15555550100", frame_click, false, true},
      // Never let start unjudged: the engine could load them itself.
      {"file:///etc/passwd", script, false, {}},
      {"data:text/html,x", unanswered, false, {}},
      {"kelvorin://auth/callback", script, false, {}},
      {"ftp://b.example/", frame, false, {}},
      // A click is handed on whatever its scheme; what becomes of it is the handler's.
      {"data:text/html,x", click, false, true},
  };
  for (const auto& c : cases) {
    handed.clear();
    // navigation_requested returns whether the page may load.
    EXPECT_EQ(app.navigation_requested("main", c.url, c.how), c.loads) << c.url;
    if (c.handed_clicked) {
      EXPECT_EQ(
          handed,
          (std::vector<std::pair<std::string, bool>>{{std::string(c.url), *c.handed_clicked}}))
          << c.url;
    } else {
      EXPECT_TRUE(handed.empty()) << c.url;
    }
  }

  // New-window requests go to on_new_window with the click flag, and its deny comes back as the
  // answer.
  EXPECT_EQ(app.new_window_requested("main", "https://b.example/").kind,
            NewWindowAnswer::Kind::Deny);
  EXPECT_EQ(app.new_window_requested("main", "https://b.example/", {.clicked = true}).kind,
            NewWindowAnswer::Kind::Deny);
  EXPECT_EQ(new_windows,
            (std::vector<std::string>{"script https://b.example/", "clicked https://b.example/"}));
  EXPECT_EQ(app.operations().size(), 1u);  // the build only: nothing navigated
}

TEST(TestAppWindows, FailedMainFrameLoadsAreHandedOnReportedOrLeftAlone) {
  using enum LoadFailureCause;
  // The failed URL is classed by the same filter. An allowed URL that found no page reaches
  // on_load_failed. A refused one that found no page or was declined is handed on as a refused
  // navigation. A stopped load or an unparsable URL touches nothing. Only the handled cases keep
  // the engine's error page away.
  struct Case {
    std::string_view url;
    LoadFailureCause cause;
    bool with_handler;      // the window has a load-failure handler
    bool no_error_page;     // what decide_load_failure answers
    std::vector<std::string> handed;
    std::vector<std::string> reported;  // "url | reason"
  } cases[] = {
      {"https://a.example/x?y", NoPage, true, true, {}, {"https://a.example/x?y | why"}},
      {"https://a.example/x?y", Stopped, true, false, {}, {}},
      {"https://a.example/x?y", Declined, true, false, {}, {}},
      {"https://b.example/", NoPage, true, true, {"https://b.example/"}, {}},
      {"mailto:x@b.example", Declined, true, true, {"mailto:x@b.example"}, {}},
      {"https://b.example/", Stopped, true, false, {}, {}},
      {"not a url", NoPage, true, false, {}, {}},
      // Without a handler only a navigation handed on keeps the engine's error page away.
      {"https://a.example/x?y", NoPage, false, false, {}, {}},
      {"https://b.example/", NoPage, false, true, {"https://b.example/"}, {}},
      {"https://b.example/", Stopped, false, false, {}, {}},
  };
  for (const auto& c : cases) {
    TestApp app;
    WindowSettings settings = main_settings();
    settings.navigation_filter = [](const url::Url& url) { return url.host() == "a.example"; };
    std::vector<std::string> handed;
    settings.on_refused_navigation = [&](const RefusedNavigation& refused) {
      handed.emplace_back(refused.url.href());
    };
    std::vector<std::string> reported;
    if (c.with_handler) {
      settings.on_load_failed = [&](const LoadFailure& failure) {
        reported.push_back(std::string(failure.url.href()) + " | " + failure.reason);
      };
    }
    build_window(app.handle(), settings);
    // load_failed returns whether the engine's own error page is kept away; "why" is the reason
    // every report carries.
    EXPECT_EQ(app.load_failed("main", c.url, c.cause, "why"), c.no_error_page) << c.url;
    EXPECT_EQ(handed, c.handed) << c.url;
    EXPECT_EQ(reported, c.reported) << c.url;
  }
}

TEST(TestAppWindows, WithoutAFilterEveryNavigationLoadsAndNothingIsHandedOn) {
  TestApp app;
  WindowSettings settings = main_settings();
  bool handed = false;
  settings.on_refused_navigation = [&](const RefusedNavigation&) { handed = true; };
  build_window(app.handle(), settings);
  // Without a navigation_filter nothing is refused, so even file URLs load and
  // on_refused_navigation never runs.
  for (const char* url : {"https://b.example/", "mailto:x@b.example", "file:///etc/passwd"}) {
    EXPECT_TRUE(app.navigation_requested("main", url, {.clicked = true})) << url;
    EXPECT_TRUE(app.navigation_requested("main", url, {.answered = false})) << url;
  }
  EXPECT_FALSE(handed);
}

// --- commands ---

Builder dispatching_builder(std::shared_ptr<Journal> journal) {
  // Claims only "retry_connect" and answers true only when the calling web view is "main".
  // Returning false leaves the name to the other routes.
  Builder builder;
  builder.plugin(std::make_unique<JournalPlugin>("journal", journal))
      .command_dispatcher([](CommandCall call) {
        if (call.name != "retry_connect") return false;
        call.answer.resolve(call.webview_label == "main");
        return true;
      });
  return builder;
}

// Admits every key that the tests below call, so that the answers are the routing's.
AppDefinition commands_definition() {
  AppDefinition definition = testing::test_definition();
  definition.access = test::builtin_page_authority(
      {"retry_connect", "Retry_connect", "retry_connect ", "plugin:journal|echo",
       "plugin:journal|other", "plugin:nobody|echo", "plugin:journal", "slow", "x"});
  return definition;
}

TEST(TestAppCommands, RoutedToPluginsOrTheDispatcherElseNotFound) {
  auto journal = std::make_shared<Journal>();
  TestApp app(dispatching_builder(journal), commands_definition());
  build_window(app.handle(), main_settings());
  using Answer = TestApp::CommandAnswer;
  struct Case {
    std::string name;
    Answer answer;
  };
  // Names match exactly, so a capital letter or a trailing space gives "not found", with the name
  // quoted verbatim (hence two spaces). Plug-in commands take the form "plugin:<name>|<command>",
  // and an unknown plug-in, an unclaimed command or a missing "|<command>" also give "not found".
  for (const Case& c : std::initializer_list<Case>{
           {"retry_connect", Answer(true)},
           {"Retry_connect", std::unexpected("command Retry_connect not found")},
           {"retry_connect ", std::unexpected("command retry_connect  not found")},
           {"plugin:journal|echo", Answer({{"plugin", "journal"}, {"args", {{"k", 1}}}})},
           {"plugin:journal|other", std::unexpected("command plugin:journal|other not found")},
           {"plugin:nobody|echo", std::unexpected("command plugin:nobody|echo not found")},
           {"plugin:journal", std::unexpected("command plugin:journal not found")},
       }) {
    // Sends args {"k": 1} from the "main" web view and compares the answer, which is either a
    // value or an error string.
    EXPECT_EQ(app.call_command("main", c.name, {{"k", 1}}), c.answer) << c.name;
  }
}

TEST(TestAppCommands, AnswersMayComeLaterFromAnotherThread) {
  std::thread worker;
  Builder builder;
  builder.command_dispatcher([&](CommandCall call) {
    // The answer is copied into the thread and resolved after the dispatcher has already returned
    // true. The later reject is ignored because the first answer wins.
    worker = std::thread([answer = call.answer] {
      answer.resolve("late");
      answer.reject("ignored: the first answer wins");
    });
    return true;
  });
  TestApp app(std::move(builder), commands_definition());
  build_window(app.handle(), main_settings());
  auto answer = app.call_command("main", "slow");
  worker.join();
  EXPECT_EQ(answer, TestApp::CommandAnswer("late"));
}

TEST(TestAppCommands, ACallTakenAndDroppedIsRejected) {
  Builder builder;
  // Claims every call and drops it without answering, which rejects the call with a fixed message.
  builder.command_dispatcher([](CommandCall) { return true; });
  TestApp app(std::move(builder), commands_definition());
  EXPECT_EQ(app.call_command("main", "x"),
            TestApp::CommandAnswer(std::unexpected("command was dropped without an answer")));
}

TEST(TestAppPaths, LogDirCanBeSetOrMadeToFail) {
  TestApp app;
  // By default the log directory ends in "dev.kelvorin.test", and asking for it does not create it
  // on disk.
  auto defaulted = app.handle().app_log_dir();
  ASSERT_TRUE(defaulted.has_value());
  EXPECT_EQ(defaulted->filename(), "dev.kelvorin.test");
  EXPECT_FALSE(std::filesystem::exists(*defaulted));
  // set_log_dir replaces what app_log_dir returns, with a path here and with an error below.
  app.set_log_dir(std::filesystem::path("/tmp/x"));
  EXPECT_EQ(app.handle().app_log_dir(), std::filesystem::path("/tmp/x"));
  app.set_log_dir(std::unexpected(Error("no home directory is known")));
  EXPECT_FALSE(app.handle().app_log_dir().has_value());
}

}  // namespace
}  // namespace kelvorin::shell
